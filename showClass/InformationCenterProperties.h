#pragma once

#include <QtGlobal>

#include <cmath>
#include <type_traits>

// Change tests of the state model's setters. Reals count as equal within a
// relative tolerance so that per-frame jitter in the last digits of a header
// value does not re-evaluate every binding; 0 and any non-zero value differ.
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

// One published property: Q_PROPERTY, getter, setter and change signal. The
// setter hands itself to the owning thread when called from another one and
// notifies only on a real change. The class using it defines
// deferToOwnThread() and assignState().
#define ORV_STATE_PROPERTY(Type, name, setter, notify, init)                       \
    Q_PROPERTY(Type name READ name WRITE setter NOTIFY notify)                     \
public:                                                                            \
    Type name() const { return m_##name; }                                         \
    void setter(Type value)                                                        \
    {                                                                              \
        if (deferToOwnThread([this, value] { setter(value); }))                    \
            return;                                                                \
        assignState(m_##name, value, &std::remove_pointer_t<decltype(this)>::notify); \
    }                                                                              \
Q_SIGNALS:                                                                         \
    void notify();                                                                 \
                                                                                   \
private:                                                                           \
    Type m_##name = init

// The same with a setter of its own (defined in the .cpp file) for properties
// that log or transform the value before comparing.
#define ORV_STATE_PROPERTY_CUSTOM(Type, name, setter, notify, init)                \
    Q_PROPERTY(Type name READ name WRITE setter NOTIFY notify)                     \
public:                                                                            \
    Type name() const { return m_##name; }                                         \
    void setter(Type value);                                                       \
Q_SIGNALS:                                                                         \
    void notify();                                                                 \
                                                                                   \
private:                                                                           \
    Type m_##name = init
