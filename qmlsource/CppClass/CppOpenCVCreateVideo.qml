import OpenCVCreateVideo.module 1.0

OpenCVCreateVideo {
    objectName: "c_cppOpenCVCreateVideo"
}
