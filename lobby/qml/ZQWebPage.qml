import QtQuick 2.9
import "Theme.js" as Theme

// A web page inside the lobby when Qt WebEngine is installed; otherwise the
// page opens in the system browser and this area says so.
Item {
    id: page
    objectName: "webPage"
    property string url: ""
    property var view: null
    property bool embedded: view !== null
    // Without a display (offscreen) there is neither an engine view nor a browser to show.
    readonly property bool headless: Qt.platform.pluginName === "offscreen" || Qt.platform.pluginName === "minimal"
    property string openedExternally: ""

    function load() {
        if (url.length === 0)
            return
        if (!view && !headless) {
            try {
                view = Qt.createQmlObject('import QtWebEngine 1.8; WebEngineView { anchors.fill: parent }',
                                          holder, "ZQWebPage")
            } catch (e) {
                console.log("ZQWebPage: Qt WebEngine is not available:", e.message || e)
                view = null
            }
        }
        if (view) {
            view.url = url
        } else if (openedExternally !== url) {
            openedExternally = url
            if (!headless)
                Qt.openUrlExternally(url)
        }
    }
    onUrlChanged: load()
    Component.onCompleted: load()

    Rectangle { anchors.fill: parent; color: Theme.surfaceColor }
    Item { id: holder; anchors.fill: parent }

    Column {
        visible: !page.embedded
        anchors.centerIn: parent
        spacing: 14
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "页面已在浏览器中打开"
            font.pixelSize: Theme.fontLarge
            color: Theme.textColor
        }
        Text {
            objectName: "webPageUrl"
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            text: page.url
            font.pixelSize: Theme.fontSmall
            color: Theme.hintTextColor
        }
        ZQButton {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "再次打开"
            onClicked: Qt.openUrlExternally(page.url)
        }
    }
}
