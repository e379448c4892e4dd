import IniInfo.module 1.0

IniInfo {
    objectName: "c_cppIniInfo"
}
