import UdpCommandSender.module 1.0

UdpCommandSender {
    objectName: "udpCommandSender"
}
