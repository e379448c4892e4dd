#pragma once

#include <QtGlobal>

#include <type_traits>

#include "SameValue.h"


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
