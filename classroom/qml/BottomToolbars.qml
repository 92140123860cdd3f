import QtQuick 2.7
import QtQuick.Controls 2.2
import "Theme.js" as Theme

// Page navigation under the board: add, delete, previous, current / total,
// next, and a page-number field (1 … total) with its jump button. Follows
// the board's current and total page.
Rectangle {
    id: bar
    objectName: "bottomToolbars"
    property var board: null
    property real heightRates: 1
    property int currentPage: 0        // 0-based, as the board counts
    property int totalPage: 1
    property bool pageButtonsEnabled: true
    property int exerciseMode: 2
    // A student asks the teacher for page control and gives it back.
    property bool canRequestPages: false
    property bool pageControlRequested: false
    // Adding and deleting pages is the teacher's.
    property bool canEditPages: true
    // Turning pages: the teacher's seat always, a student only with the
    // page right the teacher granted (turning moves everyone's page).
    property bool canTurnPages: true
    readonly property bool turnEnabled: pageButtonsEnabled && canTurnPages

    // Exercise-mode buttons (answer analysis, correcting) are placed in this
    // row by the exercise screens; it sits at the right end of the bar.
    property alias exerciseButtonArea: exerciseButtonArea

    height: 44 * heightRates
    radius: Theme.radiusLarge
    color: Theme.barColor

    Connections {
        target: bar.board
        function onSigChangeCurrentPage(currentPage) { bar.currentPage = currentPage }
        function onSigChangeTotalPage(totalPage) { bar.totalPage = Math.max(1, totalPage) }
    }

    // Page number (1-based) from the field: accepted only within 1 … total.
    function pageNumberValid(text) {
        if (!/^\d+$/.test(text))
            return false
        var n = parseInt(text, 10)
        return n >= 1 && n <= totalPage
    }
    function jumpTo(text) {
        if (!pageNumberValid(text) || !board || !turnEnabled)
            return false
        board.goPage(parseInt(text, 10) - 1)
        pageField.text = ""
        return true
    }
    function previousPage() {
        if (board && turnEnabled && currentPage > 0)
            board.goPage(currentPage - 1)
    }
    function nextPage() {
        if (board && turnEnabled && currentPage + 1 < totalPage)
            board.goPage(currentPage + 1)
    }

    Row {
        anchors.centerIn: parent
        spacing: 6 * bar.heightRates

        ToolIconButton {
            objectName: "addPage"
            visible: bar.canEditPages
            size: 34 * bar.heightRates
            icon: "addpage"
            tip: qsTr("加一页")
            enabled: bar.pageButtonsEnabled
            onClicked: if (bar.board) bar.board.addPage()
        }
        ToolIconButton {
            objectName: "deletePage"
            visible: bar.canEditPages
            size: 34 * bar.heightRates
            icon: "deletepage"
            tip: qsTr("删除本页")
            enabled: bar.pageButtonsEnabled
            onClicked: if (bar.board) bar.board.deletePage()
        }
        Item { width: 12 * bar.heightRates; height: 1 }
        ToolIconButton {
            objectName: "previousPage"
            size: 34 * bar.heightRates
            icon: "previous"
            tip: qsTr("上一页 (PageUp / ←)")
            enabled: bar.turnEnabled && bar.currentPage > 0
            onClicked: bar.previousPage()
        }
        Text {
            objectName: "pageLabel"
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: (bar.currentPage + 1) + " / " + bar.totalPage
            color: Theme.barTextColor
            font.pixelSize: Theme.fontLarge * bar.heightRates
            width: Math.max(implicitWidth, 60 * bar.heightRates)
            horizontalAlignment: Text.AlignHCenter
        }
        ToolIconButton {
            objectName: "nextPage"
            size: 34 * bar.heightRates
            icon: "next"
            tip: qsTr("下一页 (PageDown / →)")
            enabled: bar.turnEnabled && bar.currentPage + 1 < bar.totalPage
            onClicked: bar.nextPage()
        }
        Item { width: 12 * bar.heightRates; height: 1 }
        Button {
            objectName: "pageControlButton"
            visible: bar.canRequestPages
            anchors.verticalCenter: parent.verticalCenter
            height: 30 * bar.heightRates
            font.pixelSize: Theme.fontSmall * bar.heightRates
            text: bar.pageControlRequested ? qsTr("交还翻页") : qsTr("申请翻页")
            onClicked: {
                if (!bar.board)
                    return
                if (bar.pageControlRequested)
                    bar.board.setRecoverPage()
                else
                    bar.board.setApplyPage()
                bar.pageControlRequested = !bar.pageControlRequested
            }
        }
        TextField {
            id: pageField
            objectName: "pageField"
            anchors.verticalCenter: parent.verticalCenter
            width: 64 * bar.heightRates
            height: 30 * bar.heightRates
            font.pixelSize: Theme.fontNormal * bar.heightRates
            placeholderText: qsTr("页码")
            horizontalAlignment: Text.AlignHCenter
            validator: IntValidator { bottom: 1; top: bar.totalPage }
            enabled: bar.turnEnabled
            onAccepted: bar.jumpTo(text)
            ToolTip.visible: hovered
            ToolTip.delay: 500
            ToolTip.text: qsTr("输入 1 - %1 的页码").arg(bar.totalPage)
        }
        ToolIconButton {
            objectName: "jumpPage"
            size: 34 * bar.heightRates
            icon: "jump"
            tip: qsTr("跳转到该页")
            enabled: bar.turnEnabled && bar.pageNumberValid(pageField.text)
            onClicked: bar.jumpTo(pageField.text)
        }
    }

    Row {
        id: exerciseButtonArea
        objectName: "exerciseButtonArea"
        anchors.right: parent.right
        anchors.rightMargin: 8 * bar.heightRates
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6 * bar.heightRates
    }
}
