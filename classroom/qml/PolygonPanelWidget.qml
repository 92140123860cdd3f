import QtQuick 2.7
import QtQuick.Controls 2.2
import PolygonPanel 1.0

// Editing frame of a line, triangle or quadrilateral laid over the board.
// The window builds it from text (MxResLoader.polygonPanelFrame), calls
// initShape(type) and listens to confirmed / cancelled.
Item {
    id: root
    signal confirmed(string contents)
    signal cancelled()

    function initShape(shapeType) { panel.setInitWindowType(shapeType) }

    PolygonPanel {
        id: panel
        anchors.fill: parent
        onSigAmplificationFactor: zoomSlider.value = Math.min(zoomSlider.to,
                                     Math.max(zoomSlider.from, zoomSlider.value + (factors === 1 ? 0.002 : -0.002)))
    }

    Row {
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottomMargin: 8
        spacing: 8

        Slider {
            id: zoomSlider
            from: 0.001
            to: 0.21
            stepSize: 0.002
            value: 0.001
            onValueChanged: panel.setAmplificationFactor(Math.floor(value * 1000))
        }
        Button {
            text: qsTr("确定")
            onClicked: root.confirmed(panel.doneBtnClicked)
        }
        Button {
            text: qsTr("取消")
            onClicked: root.cancelled()
        }
    }
}
