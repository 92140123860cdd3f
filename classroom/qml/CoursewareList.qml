import QtQuick 2.12
import QtQuick.Controls 2.12
import "Theme.js" as Theme

// The lesson's courseware documents; choosing one puts its pages on the
// board at the page last shown.
Rectangle {
    id: root
    property var resources: null     // NetworkAccessManagerInfor
    property var board: null
    property var names: []
    property string currentName: ""
    property bool loading: false

    signal coursewareChosen(string name, string command)
    signal closeRequested()

    function load() {
        if (!root.resources)
            return
        root.loading = true
        root.resources.getCoursewareNameInfor()
    }
    function choose(name) {
        root.currentName = name
        if (root.resources)
            root.resources.sendCoursewareNameInfor(name)
    }

    color: Theme.popoverColor
    border.color: Theme.lineColor
    radius: Theme.radiusMedium
    clip: true

    Connections {
        target: root.resources
        ignoreUnknownSignals: true
        function onSigCoursewareNameList(listNames) {
            var names = []
            for (var i = 0; i < listNames.length; ++i)
                names.push(String(listNames[i]))
            root.names = names
            root.loading = false
        }
        function onSigSendCoursewareNameInfor(contents) {
            if (root.board)
                root.board.handlCoursewareNameInfor(contents)
            root.coursewareChosen(root.currentName, contents)
        }
    }

    Rectangle {
        id: header
        width: parent.width
        height: Theme.headerHeight
        radius: root.radius
        color: Theme.barColor
        Rectangle { width: parent.width; height: parent.radius; anchors.bottom: parent.bottom; color: parent.color }
        Image {
            id: icon
            source: "icons/courseware-doc-light.svg"
            width: 18; height: 18
            sourceSize: Qt.size(36, 36)
            anchors.left: parent.left; anchors.leftMargin: Theme.panelMargin
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            anchors.left: icon.right; anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: "课件列表"
            color: Theme.barTextColor
            font.pixelSize: Theme.fontLarge
            font.family: Theme.font(Qt.fontFamilies())
        }
        Text {
            text: "✕"
            color: Theme.barTextColor
            font.pixelSize: Theme.fontLarge
            anchors.right: parent.right; anchors.rightMargin: Theme.panelMargin
            anchors.verticalCenter: parent.verticalCenter
            MouseArea { anchors.fill: parent; anchors.margins: -8; onClicked: root.closeRequested() }
        }
    }

    Text {
        objectName: "coursewareEmpty"
        textFormat: Text.PlainText
        anchors.centerIn: list
        visible: root.names.length === 0
        text: root.loading ? "正在获取课件…" : "本节课没有课件"
        color: Theme.secondaryTextColor
        font.pixelSize: Theme.fontNormal
        font.family: Theme.font(Qt.fontFamilies())
    }

    ListView {
        id: list
        anchors.top: header.bottom; anchors.topMargin: 8
        anchors.bottom: parent.bottom; anchors.bottomMargin: 8
        anchors.left: parent.left; anchors.leftMargin: 10
        anchors.right: parent.right; anchors.rightMargin: 10
        spacing: Theme.spacingTight
        clip: true
        model: root.names
        ScrollBar.vertical: ScrollBar {}
        delegate: Rectangle {
            objectName: "courseware_" + index
            readonly property bool current: modelData === root.currentName
            width: list.width
            height: 40
            radius: Theme.radiusSmall
            color: current ? Theme.accentLight : (itemMouse.containsMouse ? Theme.hoverColor : Theme.popoverColor)
            border.color: current ? Theme.accentColor : Theme.lineColor
            Image {
                id: docIcon
                source: "icons/courseware-doc.svg"
                width: 18; height: 18
                sourceSize: Qt.size(36, 36)
                x: 10
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                textFormat: Text.PlainText
                anchors.left: docIcon.right; anchors.leftMargin: 8
                anchors.right: parent.right; anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                text: modelData
                elide: Text.ElideRight
                color: Theme.textColor
                font.pixelSize: Theme.fontNormal
                font.family: Theme.font(Qt.fontFamilies())
            }
            MouseArea { id: itemMouse; anchors.fill: parent; hoverEnabled: true; onClicked: root.choose(modelData) }
        }
    }
}
