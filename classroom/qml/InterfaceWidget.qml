import QtQuick 2.7
import NetworkAccessManagerInfor 1.0
import "Theme.js" as Theme

// Emotion pop-over: the emoticon groups of the service as tabs, each group's
// faces below. Picking a face sends it to the room and shows it here.
PopoverFrame {
    id: faces
    objectName: "interfaceWidget"
    title: qsTr("表情")
    property var board: null
    property var groups: []            // one list of emoticon urls per group
    property int currentGroup: 0
    signal facePicked(string url, string localUrl)

    // The emoticon list is asked for when the pop-over is first shown.
    Loader {
        id: emoticonLoader
        active: faces.visible || faces.groups.length > 0
        sourceComponent: Component {
            NetworkAccessManagerInfor {
                id: emoticons
                Component.onCompleted: emoticons.getGifName("currentVersion=1")
                onSigSenGroundNum: function(nums) {
            var list = []
            for (var i = 0; i < nums; ++i) {
                var urls = emoticons.getGifUrlPath(i)
                var plain = []
                for (var j = 0; j < urls.length; ++j)
                    plain.push(String(urls[j]))
                if (plain.length > 0)
                    list.push(plain)
            }
            faces.groups = list
            faces.currentGroup = 0
                }
            }
        }
    }

    // The room and the local copy both take the emoticon's own url: the
    // animation is "<url>_pad.gif", and the emotion cache adds that suffix
    // itself, as every receiver does.
    function pick(url) {
        var local = ""
        if (board) {
            board.setInterfaceUrls(url)
            local = board.justImageIsExisting(url)
        }
        facePicked(url + "_pad.gif", local)
    }

    Column {
        spacing: 8 * faces.heightRates
        Text {
            visible: faces.groups.length === 0
            text: qsTr("正在加载表情...")
            color: Theme.secondaryTextColor
            font.pixelSize: Theme.fontSmall * faces.heightRates
        }
        Row {
            spacing: 4
            Repeater {
                model: faces.groups
                Rectangle {
                    objectName: "emotionGroup" + index
                    width: 34 * faces.heightRates
                    height: width
                    radius: Theme.radiusSmall
                    color: faces.currentGroup === index ? Theme.accentLight : "transparent"
                    border.color: faces.currentGroup === index ? Theme.accentColor : Theme.lineColor
                    Image {
                        anchors.centerIn: parent
                        width: parent.width - 8
                        height: width
                        fillMode: Image.PreserveAspectFit
                        source: modelData[0] + ".png"
                    }
                    MouseArea { anchors.fill: parent; onClicked: faces.currentGroup = index }
                }
            }
        }
        Grid {
            columns: 5
            spacing: Theme.spacingTight
            Repeater {
                model: faces.groups.length > faces.currentGroup ? faces.groups[faces.currentGroup] : []
                Rectangle {
                    objectName: "emotionFace" + index
                    width: 44 * faces.heightRates
                    height: width
                    radius: Theme.radiusSmall
                    color: faceMouse.containsMouse ? Theme.accentLight : "transparent"
                    Image {
                        anchors.centerIn: parent
                        width: parent.width - 6
                        height: width
                        fillMode: Image.PreserveAspectFit
                        source: modelData + ".png"
                    }
                    MouseArea {
                        id: faceMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: faces.pick(modelData)
                    }
                }
            }
        }
    }
}
