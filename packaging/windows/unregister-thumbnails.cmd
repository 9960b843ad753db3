@echo off
rem Takes the thumbnails of IFF pictures away again, for the current user.
regsvr32 /s /u /n /i:user "%~dp0vexlora-thumbnailer.dll"
if errorlevel 1 (
  echo Unregistering vexlora-thumbnailer.dll failed.
  exit /b 1
)
echo Explorer no longer shows thumbnails of IFF pictures for %USERNAME%.
