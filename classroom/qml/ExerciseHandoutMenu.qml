import QtQuick 2.12
import "Theme.js" as Theme

// The handout menu: the columns of one plan, each with its kind and the
// number of its questions; the current column is marked.
Column {
    id: root
    property var columns: []
    property string currentColumnId: ""
    property var handout: ({})     // {"columns": [{"columnId", "questions"}]}
    signal columnClicked(int index)

    spacing: Theme.spacingTight

    function questionCount(columnId) {
        var columns = root.handout.columns || []
        for (var i = 0; i < columns.length; ++i)
            if (String(columns[i].columnId) === String(columnId))
                return columns[i].questions ? columns[i].questions.length : 0
        return 0
    }
    function kindName(type) {
        return type === 0 ? "知识" : type === 2 ? "测验" : "练习"
    }

    Repeater {
        model: root.columns
        delegate: Rectangle {
            objectName: "column_" + modelData.itemId
            readonly property bool current: String(modelData.itemId) === root.currentColumnId
            readonly property int questionCount: root.questionCount(modelData.itemId)
            width: root.width
            height: 40
            radius: Theme.radiusSmall
            color: current ? Theme.accentColor : (columnMouse.containsMouse ? Theme.accentLight : Theme.hoverColor)
            Rectangle {
                id: badge
                x: 10
                width: 36; height: 20
                radius: 10
                anchors.verticalCenter: parent.verticalCenter
                color: parent.current ? "white" : Theme.areaColor
                Text {
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: root.kindName(modelData.itemType)
                    color: Theme.accentColor
                    font.pixelSize: Theme.fontSmall
                    font.family: Theme.font(Qt.fontFamilies())
                }
            }
            Text {
                textFormat: Text.PlainText
                anchors.left: badge.right; anchors.leftMargin: 8
                anchors.right: count.left; anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: modelData.itemName || ""
                color: parent.current ? "white" : Theme.textColor
                font.pixelSize: Theme.fontNormal
                font.family: Theme.font(Qt.fontFamilies())
                elide: Text.ElideRight
            }
            Text {
                id: count
                textFormat: Text.PlainText
                anchors.right: parent.right; anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                text: parent.questionCount > 0 ? parent.questionCount + " 题" : ""
                color: parent.current ? "white" : Theme.secondaryTextColor
                font.pixelSize: Theme.fontSmall
                font.family: Theme.font(Qt.fontFamilies())
            }
            MouseArea { id: columnMouse; anchors.fill: parent; hoverEnabled: true; onClicked: root.columnClicked(index) }
        }
    }
}
