pragma Singleton
import QtQuick

// The checks of typed-in values, in one place.
QtObject {
    // Four dotted numbers of one to three digits.
    readonly property var dottedAddress: /^[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}$/
    // Transmit power: 0 to 100, or 255 for automatic.
    readonly property var transmitPower: /^(100|[1-9]?[0-9]|255)$/
    readonly property var portNumber: /^[0-9]{1,5}$/

    // A dotted address whose four numbers fit a byte each: the head takes each
    // number as one byte, so 300 would silently become another address.
    function isAddress(text) {
        return dottedAddress.test(text) && text.split(".").every(part => Number(part) <= 255)
    }

    function isTransmitPower(text) {
        return transmitPower.test(text)
    }

    function isPort(text) {
        return portNumber.test(text) && Number(text) >= 1 && Number(text) <= 65535
    }

    // A typed number as the command façade reads it: text that is not a
    // number counts as 0.
    function number(text) {
        const v = Number(text)
        return isFinite(v) && String(text).trim().length > 0 ? v : 0
    }
}
