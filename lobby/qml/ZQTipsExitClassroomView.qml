// Asks before the lobby closes.
ZQConfirmBox {
    objectName: "exitProgramTips"
    title: "退出"
    text: "确定要退出学生端吗？"
    confirmText: "退出"
}
