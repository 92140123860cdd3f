import QtQuick 2.9
import "Theme.js" as Theme

// A dialog that loads one screen file into its card. The screen fills the
// card, reads what it needs from the properties it is handed and asks to be
// closed with closeRequested().
ZQDialogFrame {
    id: dialog
    property url source
    // The window: it supplies the screen properties and wires the screen's signals.
    property var host
    readonly property alias item: loader.item

    // props: the window's screen properties plus the dialog's own (lessonInfo).
    function openWith(props) {
        var all = host.screenProperties("")
        for (var key in props)
            all[key] = props[key]
        loader.setSource(dialog.source, all)
        open()
    }
    onVisibleChanged: if (!visible) loader.source = ""

    Loader {
        id: loader
        anchors.fill: parent
        onLoaded: {
            host.connectScreen(item)
            if (item.closeRequested)
                item.closeRequested.connect(dialog.close)
        }
    }
    Column {
        visible: loader.status === Loader.Error
        anchors.centerIn: parent
        spacing: Theme.spacingLarge
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "此功能正在准备中"
            font.pixelSize: Theme.fontLarge
            color: Theme.secondaryTextColor
        }
        ZQButton { anchors.horizontalCenter: parent.horizontalCenter; text: "关闭"; onClicked: dialog.close() }
    }
}
