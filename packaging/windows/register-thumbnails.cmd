@echo off
rem Shows thumbnails of IFF pictures in Explorer, for the current user: no administrator needed.
rem The DLL stays where it is: move the folder, and run this again from there.
regsvr32 /s /n /i:user "%~dp0vexlora-thumbnailer.dll"
if errorlevel 1 (
  echo Registering vexlora-thumbnailer.dll failed.
  exit /b 1
)
echo Explorer now shows thumbnails of IFF pictures for %USERNAME%.
