import QtQuick 2.12

// Hosts a dialog screen that draws its own shade and card over the whole
// window (the leave request, the password change): the same calls as the
// window's card dialogs, without a card of its own.
Item {
    id: overlay
    property url source
    // The window: it supplies the screen properties and wires the screen's signals.
    property var host
    readonly property alias item: loader.item

    anchors.fill: parent
    visible: false
    z: 100

    // props: the window's screen properties plus the dialog's own (lessonInfo).
    function openWith(props) {
        var all = host.screenProperties("")
        for (var key in props)
            all[key] = props[key]
        loader.setSource(overlay.source, all)
        visible = true
    }
    function open() { visible = true }
    function close() { visible = false }
    onVisibleChanged: if (!visible) loader.source = ""

    Loader {
        id: loader
        anchors.fill: parent
        onLoaded: {
            overlay.host.connectScreen(item)
            if (item.closeRequested)
                item.closeRequested.connect(overlay.close)
        }
    }
}
