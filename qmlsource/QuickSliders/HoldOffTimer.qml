import QtQuick

// Runs for five work cycles plus 6 s after the operator sent a value: until
// the sonar has applied it, its packets still carry the old value, which
// must not move the slider back.
Timer {
    property var center

    interval: 5 * center.workCycle * 1000 + 6000
    repeat: false
}
