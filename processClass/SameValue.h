#pragma once

#include <cmath>

// Change tests shared by the interface-facing objects' setters. Reals count
// as equal within a relative tolerance (floats 1e-5, doubles 1e-12), so that
// rounding noise in the last digits does not re-evaluate bindings; zero and
// any non-zero value always differ. Everything else compares exactly.
namespace orvstate {

inline bool sameValue(float a, float b)
{
    return std::fabs(a - b) * 100000.f <= std::fmin(std::fabs(a), std::fabs(b));
}

inline bool sameValue(double a, double b)
{
    return std::fabs(a - b) * 1000000000000.0 <= std::fmin(std::fabs(a), std::fabs(b));
}

template <typename T>
bool sameValue(const T& a, const T& b)
{
    return a == b;
}

} // namespace orvstate
