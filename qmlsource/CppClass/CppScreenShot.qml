import ScreenShot.module 1.0

ScreenShot {
    objectName: "c_cppScreenShot"
}
