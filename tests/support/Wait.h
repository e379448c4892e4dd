#pragma once

#include <QTest>

// The tests' one wait: runs the event loop until done() holds. The bound
// only ends a test that would otherwise hang, so it is generous (a busy
// machine may be slow); no test measures it.
constexpr int kWaitMs = 20000;

template <typename Pred>
bool waitUntil(Pred done, int ms = kWaitMs)
{
    return QTest::qWaitFor(done, ms);
}
