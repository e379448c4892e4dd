import ShowImage.module 1.0

ShowImage {
    objectName: "c_cppShowImage"
}
