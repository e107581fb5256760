// Stretches of Jn's line function at the edge of each term of the bounds of
// its certificates (scan_certificate.cpp): every one rises, and the proof
// certifies it once that term is dropped or shrunk. Found by a seeded hunt
// over rays of every kind, one term weakened at a time, and shortened to the
// fewest steps that still fool the weakened proof. Traps for every proof
// over Jn, its own and the typed function's.
#pragma once
#include "ray.h"

struct EdgeStretch {
    const char* term;  // what the proof must keep to refuse it
    Ray J;
    double lo, D;  // from lo in steps of D
    long m;        // steps
};

inline const EdgeStretch kEdgeStretches[] = {
    {"the rounding of g*p (eq), the error of X0 in P (e0 in eP), and the error of A + B at both ends of a step",
     Ray{-0x1.2e5e3fa022035p+23, -0x1.131a980413fd6p+25, -0x1.68d236185b5c6p+6, -0x1.484947a6ec0cep+8},
     0x1.ad0e5750992cep+16, 0x1p-36, 2},
    {"the rounding of u - g*p (e0, e1)",
     Ray{-0x1.32c8dfeecefdp+0, -0x1.2000b6ed2407dp+2, -0x1.a6833a131c4d8p-20, -0x1.6e1e17ca21773p-15},
     0x1.ec43f65457e78p+16, 0x1.4p-33, 2},
    {"the error of X1 in T1 (eT1 from e1)",
     Ray{0x1.f9bcfbcb57851p-1, -0x1.57a6d9f69939ep+9, -0x1.165329f7c6331p-7, -0x1.a9c1fbe8cc8ccp+8},
     0x1.8f3dd39b53051p+0, 0x1p-52, 2},
    {"the error of P in T1 (eT1 from eP)",
     Ray{-0x1.46e6a168eb4f9p-1, 0x1.88827354568f5p-1, 0x1.e521d43f2940ep-21, -0x1.39368c494da77p-21},
     0x1.86b36257766dbp+18, 0x1p-32, 2},
    {"the rounding of X1 - P (the kU term of eT1)",
     Ray{0x1.f73ad7f6699cdp-3, -0x1.03b2659e08bc6p+4, 0x1.aa82c758c7b57p-2, 0x1.0c722951c025p-8}, 0x1.f68dc1c3d4e1bp-33,
     0x1.07369847fep-45, 2},
    {"the error of P in T2 (eT2 from eP)",
     Ray{0x1.ff68c89e706d4p-1, 0x1.13b431e7f851cp+0, 0x1.8f632c3edb35p-10, 0x1.7862e21ebaa25p+7}, 0x1.b9b4e31ddf567p-12,
     0x1.468ep-49, 4},
    {"the rounding of 1 - P (the kU term of eT2)",
     Ray{0x1.7f55fc6e00e03p-8, -0x1.f90b96db4ep-10, 0x1.c15903c825dadp+29, -0x1.77d4a6914ca1cp+29},
     0x1.3e84deecae5ecp-35, 0x1.03p-78, 2},
    {"the error of A (eA)",
     Ray{-0x1.0300ffdc8f11p+0, -0x1.d8fd8ed482e9ep+2, 0x1.6cb49bcf6d998p-22, -0x1.2978122dd97cbp-20},
     0x1.cbc1e8f1d442ep+6, 0x1.5134p-31, 2},
    {"the error of B (eB)",
     Ray{0x1.511158e5f386p-5, 0x1.2960e22dc6abfp-9, -0x1.50b0f2abbbdf6p-3, 0x1.2de62e42698fap-10}, 0x1.8618f6517a549p-4,
     0x1p-51, 6},
    {"the rounding of a square",
     Ray{0x1.00345669f28bfp+0, 0x1.05c3319c45827p+0, -0x1.ef5c044bf7221p-7, 0x1.ec217b0911d6p+11},
     0x1.646e1b6a2413fp-18, 0x1.11b14p-52, 2},
    {"the error of the argument of a square, the change of P (twice X0 times its change), and A monotone where J "
     "rounds to B",
     Ray{0x1.ffff5b42ccacdp-1, 0x1.eefd12954b718p-1, -0x1.6a16f601fa32fp-24, -0x1.422992fcc29afp-18},
     0x1.d1e2df74ba04cp+5, 0x1.bc8p-36, 2},
    {"the lower bound of the fall (r)",
     Ray{-0x1.97a1072086bc6p+1, 0x1.fff62354f4c23p-1, -0x1.226054eb1aa0cp-14, -0x1.3ffc461a2a44cp-29},
     0x1.ed0cd7f8d1939p+14, 0x1.4366db8p-12, 3},
    {"the whole gap of a per-step change, and A and B moving the same way",
     Ray{0x1.712ccb90fbe2ep-16, -0x1.4427461874ecbp-18, -0x1.a88f3f7e1a197p-44, 0x1.ae1155872f594p-38},
     0x1.1a2c196d13088p+2, 0x1.fe8e3fb09p-14, 2316},
    {"the constant node: monotone with equal ends",
     Ray{0x1.b3fd724796864p+20, 0x1.ae7b5fe97ce54p-6, 0x1.11bf98fc99303p+25, -0x1.0bb5f88fae82ap-32},
     0x1.338bf6fb3a902p-5, 0x1.007350805648p-11, 50},
    {"the grid of the smallest magnitude",
     Ray{-0x1.37482b31af7bp-25, -0x1.bfbce7aa389bbp-34, -0x1.9cc2150735ad8p-39, -0x1.288d130b1597fp-47},
     0x1.32b2414a3fd69p+13, 0x1.6c45bc75bp+0, 3572},
    {"the change of A, twice T1 times its change",
     Ray{0x1.46fca936f0a48p+8, 0x1.10d18fc73c69p+15, 0x1.a3d35168e68f3p+13, -0x1.30851d333f87cp+27},
     0x1.df842d964db45p-12, 0x1.8e1a8e2e1f7p-20, 2},
    {"B monotone where J rounds to A",
     Ray{-0x1.8e6504a10123p-14, -0x1.58d7e5619877bp-38, -0x1.296c14bba2f75p-7, -0x1.03554f0d71873p-31},
     0x1.55c55d5e573cfp-7, 0x1.e7b9cc6p-32, 156716},
    {"A below half the spacing of B",
     Ray{-0x1.39dd0818c24cap-37, 0x1.1b8a4c4e20b71p-13, -0x1.7fea615038bb4p-44, 0x1.3ec57033a7644p-9},
     0x1.c760aa1f26b55p-5, 0x1.6af83cp-32, 26248},
    {"B below half the spacing of A",
     Ray{0x1.0000000020fb3p+0, 0x1.03d9d64a80fd7p+0, 0x1.07f2720b5a76bp-23, 0x1.bbae7d00eb47p-22},
     0x1.783e957eedb3bp-11, 0x1.7b0ecbb2p-31, 2},
};
