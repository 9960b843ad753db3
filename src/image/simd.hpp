#pragma once
// Whether the SSE2 kernels are built: on every x86-64, unless the build asks for
// the plain loops alone (VEXLORA_SIMD=OFF), which the tests then check by themselves.
#if defined(__SSE2__) && !defined(VEXLORA_NO_SIMD)
#define VEXLORA_SSE2 1
#endif
