import InformationCenter.module 1.0

InformationCenter {
    objectName: "c_cppInformationCenter"
}
