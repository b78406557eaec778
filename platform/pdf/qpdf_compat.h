#pragma once
// Included before any qpdf header.

// qpdf's PointerHolder is only kept for old callers; we use none of it.
#ifndef POINTERHOLDER_TRANSITION
#define POINTERHOLDER_TRANSITION 4
#endif

// clang before 15 with libstdc++ 12 in C++20 rejects qpdf's JSON.hh (a vector of the class being defined). Nothing
// here uses qpdf's JSON, and the other headers only declare functions returning it, so its name is enough.
#if defined(__clang__) && __clang_major__ < 15 && !defined(JSON_HH)
#define JSON_HH
class JSON;
#endif
