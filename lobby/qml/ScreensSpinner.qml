import QtQuick 2.12

// A turning ring shown while a request runs.
Image {
    id: spinner
    property bool running: visible
    width: 36
    height: 36
    sourceSize.width: width
    sourceSize.height: height
    source: "icons/screens-spinner.svg"
    visible: false

    RotationAnimator on rotation {
        from: 0
        to: 360
        duration: 900
        loops: Animation.Infinite
        running: spinner.running
    }
}
