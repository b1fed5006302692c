// Included before every source of the Microsoft-ABI build (clang
// --target=i686-pc-windows-msvc with Wine's C run-time and Windows headers and
// libc++'s headers). It mends what those headers do not agree on.
#pragma once

// Wine's winnt.h defines inline 64-bit interlocked functions for i386 under
// names clang already knows as builtins: give Wine's definitions names of
// their own.
#define _InterlockedAnd64 GateWineInterlockedAnd64
#define _InterlockedCompareExchangePointer GateWineInterlockedCompareExchangePointer
#define _InterlockedDecrement64 GateWineInterlockedDecrement64
#define _InterlockedExchange64 GateWineInterlockedExchange64
#define _InterlockedExchangeAdd64 GateWineInterlockedExchangeAdd64
#define _InterlockedExchangePointer GateWineInterlockedExchangePointer
#define _InterlockedIncrement64 GateWineInterlockedIncrement64
#define _InterlockedOr64 GateWineInterlockedOr64
#define _InterlockedXor64 GateWineInterlockedXor64

#ifdef __cplusplus
// libc++'s <cmath> names the long-double functions (and two float ones),
// which Wine's math.h lacks. They are declared only: the modules call none
// of them, and a call would fail to link rather than run something untried.
extern "C" {
long double __cdecl acosl(long double);
long double __cdecl acoshl(long double);
long double __cdecl asinl(long double);
long double __cdecl asinhl(long double);
long double __cdecl atanl(long double);
long double __cdecl atanhl(long double);
long double __cdecl cbrtl(long double);
long double __cdecl ceill(long double);
long double __cdecl cosl(long double);
long double __cdecl coshl(long double);
long double __cdecl erfl(long double);
long double __cdecl erfcl(long double);
long double __cdecl expl(long double);
long double __cdecl exp2l(long double);
long double __cdecl expm1l(long double);
long double __cdecl fabsl(long double);
long double __cdecl floorl(long double);
long double __cdecl lgammal(long double);
long double __cdecl logl(long double);
long double __cdecl log10l(long double);
long double __cdecl log1pl(long double);
long double __cdecl log2l(long double);
long double __cdecl logbl(long double);
long double __cdecl nearbyintl(long double);
long double __cdecl sinl(long double);
long double __cdecl sinhl(long double);
long double __cdecl sqrtl(long double);
long double __cdecl tanl(long double);
long double __cdecl tanhl(long double);
long double __cdecl tgammal(long double);
long double __cdecl atan2l(long double, long double);
long double __cdecl fdiml(long double, long double);
long double __cdecl fmaxl(long double, long double);
long double __cdecl fminl(long double, long double);
long double __cdecl fmodl(long double, long double);
long double __cdecl hypotl(long double, long double);
long double __cdecl nextafterl(long double, long double);
long double __cdecl nexttowardl(long double, long double);
long double __cdecl powl(long double, long double);
long double __cdecl remainderl(long double, long double);
long double __cdecl frexpl(long double, int*);
long double __cdecl ldexpl(long double, int);
long double __cdecl modfl(long double, long double*);
int __cdecl ilogbl(long double);
long double __cdecl remquol(long double, long double, int*);
long double __cdecl scalbnl(long double, int);
long double __cdecl scalblnl(long double, long);
float __cdecl erfcf(float);
float __cdecl nexttowardf(float, long double);
}
#endif
