#pragma once

// The planet's arithmetic rules, included first by every planet source: each float operation
// rounds once to single (or, where written, double) precision in the order the source gives,
// with no fused multiply-add, no reassociation and no reciprocal estimates, so the planet
// comes out bit-identical on every build and CPU. The planet target passes the flags for
// this to everything built with it; a source compiled where the rules cannot hold stops here
// with the flag to drop.

#include <cfloat>

#if defined(__FAST_MATH__) || defined(_M_FP_FAST)
#error "the planet needs exact IEEE arithmetic: drop -ffast-math (or -Ofast, /fp:fast)"
#elif defined(__ASSOCIATIVE_MATH__) || defined(__RECIPROCAL_MATH__)
#error "the planet needs exact IEEE arithmetic: drop -funsafe-math-optimizations, \
-fassociative-math and -freciprocal-math"
#elif !defined(FLT_EVAL_METHOD) || FLT_EVAL_METHOD != 0
#error "the planet needs float arithmetic in float precision (FLT_EVAL_METHOD 0): \
on 32-bit x86 build with -msse2 -mfpmath=sse, not the x87 default"
#endif

// No contraction of a product and a sum into one fused operation, also where the build
// does not pass -ffp-contract=off: GCC ignores the standard pragma for this, so it is told
// through its own; Clang takes its fp pragma at file scope. Clang (14) defines no macro
// for -funsafe-math-optimizations, -fassociative-math or -freciprocal-math, so the checks
// above cannot see them there: its pragmas put precise semantics and no reassociation
// back for the rest of the source instead, and the code comes out as without the flags.
#if defined(__clang__)
#pragma float_control(precise, on)
#pragma clang fp reassociate(off)
#pragma clang fp contract(off)
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off")
#endif
