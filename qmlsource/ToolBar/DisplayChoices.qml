import QtQuick
import Qt.labs.settings

// The operator's display choices kept between runs: group "Display" of the
// application's native settings store. Values read back from the store may
// come as texts, hence the typed readers.
Settings {
    category: "Display"

    function boolValue(key, fallback) {
        const v = value(key, fallback)
        return v === true || v === "true"
    }

    function intValue(key, fallback) {
        const v = parseInt(value(key, fallback))
        return isNaN(v) ? fallback : v
    }
}
