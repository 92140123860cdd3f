.pragma library
// Layout values and palette shared by every lobby screen.

var titleHeight = 60;
var navigationWidth = 126;
var navigationLineHeight = 100;
var bottomHeight = 40;

var mainColor = "#ff5000";
var mainColorLight = "#fff1ea";
var mainColorDark = "#d94400";
var textColor = "#222222";
var secondaryTextColor = "#666666";
var hintTextColor = "#999999";
var lineColor = "#e6e6e6";
var backgroundColor = "#f6f6f6";
var surfaceColor = "#ffffff";
var errorColor = "#e53935";
var okColor = "#2e9d4f";
var warnColor = "#f0a000";

// "Microsoft YaHei" where installed, Debian's Noto CJK otherwise.
function font(families) {
    for (var i = 0; i < families.length; ++i)
        if (families[i] === "Microsoft YaHei")
            return "Microsoft YaHei";
    return "Noto Sans CJK SC";
}

// Font scale, in pixels before the width rate is applied.
var fontSmall = 12;
var fontNormal = 14;
var fontLarge = 16;
var fontTitle = 20;

function widthRate(screenWidth) { return screenWidth * 0.8 / 966; }
function heightRate(screenWidth) { return widthRate(screenWidth) / 1.5337; }

// Sizes of the screens' furniture, in pixels as laid out on the reference
// window (the screens scale what needs scaling with widthRate()).
var radiusSmall = 6;        // buttons, badges
var radiusMedium = 8;       // cards and list rows
var radiusLarge = 10;       // dialogs
var spacingSmall = 6;       // between a label and its value
var spacingNormal = 10;     // between the items of a row or column
var spacingLarge = 16;      // between groups
var contentMargin = 16;     // inside a card or a panel
var pageMargin = 24;        // between a page's edge and its content
var pageHeaderHeight = 56;  // the title bar of a page
var iconSmall = 20;
var iconMedium = 24;
var iconLarge = 72;         // the picture of an empty state or a device
var scrimColor = "#66000000"; // behind a dialog
