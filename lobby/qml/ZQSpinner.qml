import QtQuick 2.9
import "Theme.js" as Theme

// A turning ring in the main colour while a request runs.
Item {
    id: spinner
    property bool running: visible
    implicitWidth: 36
    implicitHeight: 36

    Canvas {
        id: ring
        anchors.fill: parent
        onPaint: {
            var ctx = getContext("2d")
            ctx.reset()
            ctx.lineWidth = 4
            ctx.strokeStyle = Theme.mainColorLight
            ctx.beginPath(); ctx.arc(width / 2, height / 2, width / 2 - 3, 0, 2 * Math.PI); ctx.stroke()
            ctx.strokeStyle = Theme.mainColor
            ctx.beginPath(); ctx.arc(width / 2, height / 2, width / 2 - 3, 0, Math.PI / 2); ctx.stroke()
        }
        RotationAnimator on rotation {
            from: 0; to: 360; duration: 900
            loops: Animation.Infinite
            running: spinner.running
        }
    }
}
