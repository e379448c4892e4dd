pragma Singleton
import QtQml

// The interface's log category, the one the native start-up code uses too,
// so that QT_LOGGING_RULES selects both together ("orv.interface.debug=false").
// QML files log through it: console.log(OrvLog.category, "text").
QtObject {
    // A property, because console.log takes the category as an object and
    // the singleton itself reaches scripts as a type.
    readonly property LoggingCategory category: LoggingCategory {
        name: "orv.interface"
    }
}
