/*
 * Tests, with Google Test, how applyStyleSheet builds the application's style sheet and how
 * scaleStyleSheetUnits rescales sizes. The style sheet is built from a common sheet, either built
 * in or planted under the folder named by UISTYLEDIR, and an application sheet read from a
 * QIODevice. Each case applies sheets and then inspects qApp->styleSheet(), the palette, the
 * device or files on disk. applyText wraps bytes in a QBuffer, CommonSheetFolder plants a common
 * sheet, and SheetFileTest records the sheet the built-in common sheet gives alone, so a test can
 * tell which fallback an unreadable sheet led to. Several cases set environment variables or the
 * current directory, which are process-wide state.
 */
#include "uistyle_test_support.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>

#ifdef Q_OS_UNIX
#include "non_regular_files.h"
#endif

#include <tuple>
#include <vector>

using namespace uistyle_test;

namespace {

// A folder of the test's own in the test program's sandbox.
QString scratchTemplate()
{
    // QTemporaryDir replaces the trailing XXXXXX with unique characters. When the variable is
    // unset, QDir of an empty path is the current directory, so the template becomes relative.
    return QDir(qEnvironmentVariable("RIDUR_TEST_SANDBOX")).filePath(QStringLiteral("scratch-XXXXXX"));
}

// Takes the sheet by value because QString::remove works in place and returns a reference to the
// copy.
QString withoutComments(QString sheet)
{
    static const QRegularExpression comment(QStringLiteral("/\\*.*?\\*/"),
                                            QRegularExpression::DotMatchesEverythingOption);
    return sheet.remove(comment);
}

QStringList variablesLeft(const QString &sheet)
{
    // captured(0) includes the '@', so the names compare against strings such as
    // "@GP_elementBackground_normal".
    static const QRegularExpression variable(QStringLiteral("@\\w+"));
    QStringList names;
    auto it = variable.globalMatch(withoutComments(sheet));
    while (it.hasNext())
        names << it.next().captured(0);
    return names;
}

// The buffer is handed over unopened and lives only for this call. An empty QByteArray yields an
// empty application sheet, so only the common sheet shapes the result.
void applyText(const QByteArray &applicationSheet, UiStyleMode mode, int scale = 1)
{
    QBuffer buffer;
    buffer.setData(applicationSheet);
    applyStyleSheet(&buffer, mode, scale);
}

// A common sheet of the test's own, found through "UISTYLEDIR".
class CommonSheetFolder
{
public:
    // Writes uistyle/CommonStylesheet.css inside the temporary folder and points UISTYLEDIR at
    // that folder. If the open fails, nothing is written. The variable is not restored when the
    // object goes away.
    explicit CommonSheetFolder(const QByteArray &commonSheet)
    {
        QDir(dir.path()).mkpath(QStringLiteral("uistyle"));
        QFile file(dir.path() + QStringLiteral("/uistyle/CommonStylesheet.css"));
        if (file.open(QIODevice::WriteOnly))
            file.write(commonSheet);
        qputenv("UISTYLEDIR", dir.path().toLocal8Bit());
    }

private:
    // The planted sheet is removed with this folder when the object is destroyed, so the object
    // must outlive the applyStyleSheet call that reads it.
    QTemporaryDir dir;
};

} // namespace

// ---- scaleStyleSheetUnits ---------------------------------------------------

struct ScaleCase
{
    // Sheet text before scaling; scaleStyleSheetUnits rewrites a copy of it in place.
    const char *input;
    // Only numbers followed by this unit are scaled in these cases; "9px" stays when the unit is
    // "pt".
    const char *unit;
    int factor;
    const char *expected;
};

// Carries no state of its own; each ScaleCase is one independent call.
class ScaleStyleSheetUnits : public ::testing::TestWithParam<ScaleCase>
{
};

TEST_P(ScaleStyleSheetUnits, ScalesWholeNumbersAfterWhiteSpaceOnce)
{
    QString sheet = QString::fromLatin1(GetParam().input);
    // The sheet is passed by reference and changed in place, then compared as std::string so a
    // mismatch prints readably.
    scaleStyleSheetUnits(sheet, QString::fromLatin1(GetParam().unit), GetParam().factor);
    EXPECT_EQ(sheet.toStdString(), GetParam().expected);
}

// Read off the cases: a number is scaled only with whitespace before it and the unit right after
// it, so "padding-top:5px", "8 8", "8em" and "1.5px" stay. Across a tab the tab becomes one space
// and the newline before it stays, so "\n\t8px" times 3 becomes "\n 24px". "4dummy" becomes "8px",
// factor 1 changes nothing, and a twenty-digit number is left as written.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScaleStyleSheetUnits,
    ::testing::Values(
        ScaleCase{"icon-size: 22px 22px;", "px", 2, "icon-size: 44px 44px;"},
        ScaleCase{"padding-top:5px;", "px", 2, "padding-top:5px;"},
        ScaleCase{"padding: 8 8;", "px", 2, "padding: 8 8;"},
        ScaleCase{"min-width: 8em;", "px", 2, "min-width: 8em;"},
        ScaleCase{"width: 1.5px;", "px", 2, "width: 1.5px;"},
        ScaleCase{"font-size: 9pt; width: 9px;", "pt", 2, "font-size: 18pt; width: 9px;"},
        // 8px becomes 16px once; the 16px that was there becomes 32px.
        ScaleCase{"a: 8px; b: 16px; c: 8px;", "px", 2, "a: 16px; b: 32px; c: 16px;"},
        ScaleCase{"a:\n\t8px;", "px", 3, "a:\n 24px;"},
        ScaleCase{"margin: 4dummy;", "px", 2, "margin: 8px;"},
        ScaleCase{"width: 12px;", "px", 1, "width: 12px;"},
        ScaleCase{"width: 99999999999999999999px;", "px", 2, "width: 99999999999999999999px;"}));

// ---- the built-in sheets ------------------------------------------------------

struct BuiltInCase
{
    // Raw integers are passed. Here 0 keeps the Day block, 3 keeps BrightDay, and 1, 2, 7 and -1
    // all keep Dusk.
    UiStyleMode mode;
    const char *keptMarker;      // the block that survives
    QStringList unresolved;      // variables left outside comments
};

// Combines the UiStyleTest fixture with a per-mode parameter.
class BuiltInSheet : public UiStyleTest, public ::testing::WithParamInterface<BuiltInCase>
{
};

TEST_P(BuiltInSheet, KeepsOneModeBlockAndResolvesTheVariables)
{
    // The application sheet is empty, so every variable and block checked here comes from the
    // common sheet.
    applyText(QByteArray(), GetParam().mode);
    const QString sheet = qApp->styleSheet();
    ASSERT_FALSE(sheet.isEmpty());

    QStringList left = variablesLeft(sheet);
    // removeDuplicates keeps the first occurrence of each name in order, so a variable used many
    // times is expected once.
    left.removeDuplicates();
    EXPECT_EQ(left, GetParam().unresolved) << left.join(' ').toStdString();

    // The other two blocks shrink to their markers.
    EXPECT_EQ(sheet.count(QStringLiteral("Mode=Mode=")), 2);
    // The kept block still has its name line followed by a newline. Each dropped block is reduced
    // to "Mode=Mode=", which is why the count above is two.
    EXPECT_TRUE(sheet.contains(QString::fromLatin1(GetParam().keptMarker) + '\n'));
}

const QStringList NoneLeft;
// The one name the BrightDay sheet leaves unresolved; BuiltInSheetValues.BrightDay expects it to
// be missing from the resolved values as well.
const QStringList BrightDayLeft{QStringLiteral("@GP_elementBackground_normal")};

// Names use the case index, for example mode1 for the BrightDay case, since the modes include -1.
INSTANTIATE_TEST_SUITE_P(
    Modes, BuiltInSheet,
    ::testing::Values(BuiltInCase{0, "Mode=Day", NoneLeft}, BuiltInCase{3, "Mode=BrightDay", BrightDayLeft},
                      BuiltInCase{1, "Mode=Dusk", NoneLeft}, BuiltInCase{2, "Mode=Dusk", NoneLeft},
                      BuiltInCase{7, "Mode=Dusk", NoneLeft}, BuiltInCase{-1, "Mode=Dusk", NoneLeft}),
    [](const auto &info) { return "mode" + std::to_string(info.index); });

// The sheet's definitions agree with the palette except where the sheet
// deliberately differs; BrightDay has a block of its own.
class BuiltInSheetValues : public UiStyleTest
{
protected:
    // Resolves every palette name through an application sheet of probes.
    QHash<QString, QRgb> resolved(UiStyleMode mode)
    {
        // Builds one rule per palette row, for example "QLabel#probe_content_normal {\n    color:
        // @content_normal;\n}\n", so each name's resolved value can be read back from the sheet.
        QByteArray probes;
        for (const PaletteRow &row : PaletteRows)
            probes += QByteArray("QLabel#probe_") + row.name + " {\n    color: @" + row.name + ";\n}\n";
        applyText(probes, mode);

        QHash<QString, QRgb> values;
        // Matches only a resolved probe, either as #rrggbb or as "rgba(r, g, b, a)" with this
        // exact spacing. A probe whose variable stayed unresolved does not match, and its name is
        // left out of the hash.
        static const QRegularExpression probe(QStringLiteral(
            "#probe_(\\w+) \\{\\n    color: (?:#([0-9a-fA-F]{6})|rgba\\((\\d+), (\\d+), (\\d+), (\\d+)\\));"));
        auto it = probe.globalMatch(qApp->styleSheet());
        while (it.hasNext()) {
            const auto m = it.next();
            // An empty hex group means the rgba form matched. Hex has no alpha, so it is made
            // opaque; for example "#616161" gives 0xff616161.
            const QRgb value = m.captured(2).isEmpty()
                                   ? qRgba(m.captured(3).toInt(), m.captured(4).toInt(),
                                           m.captured(5).toInt(), m.captured(6).toInt())
                                   : (0xff000000u | m.captured(2).toUInt(nullptr, 16));
            values.insert(m.captured(1), value);
        }
        return values;
    }

    // For each palette row, the expected colour is the exception if one is given, otherwise the
    // dusk or day column chosen by dusk. Names in undefined must be absent instead. An ASSERT here
    // returns from this helper only.
    void expectValues(UiStyleMode mode, bool dusk, const QHash<QString, QRgb> &exceptions,
                      const QStringList &undefined = {})
    {
        const QHash<QString, QRgb> values = resolved(mode);
        for (const PaletteRow &row : PaletteRows) {
            const QString name = QString::fromLatin1(row.name);
            if (undefined.contains(name)) {
                EXPECT_FALSE(values.contains(name)) << row.name;
                continue;
            }
            ASSERT_TRUE(values.contains(name)) << row.name;
            const QRgb expected = exceptions.value(name, dusk ? row.dusk : row.day);
            // Tolerance 0 demands an exact match of all four channels.
            EXPECT_TRUE(sameColor(QColor::fromRgba(values.value(name)), expected, 0)) << row.name;
        }
    }
};

TEST_F(BuiltInSheetValues, Day)
{
    // The exceptions are names whose sheet value differs from the palette's day column.
    expectValues(UiStyleModeDay, false,
                 {{"GP_buttonContent_normal", rgba(0xf5, 0xf5, 0xf5)},
                  {"headerBackground_normal", rgba(0xee, 0xf0, 0xf4)}});
    // The palette keeps its own value.
    EXPECT_TRUE(sameColor(UiStylePalette[UiStyleColor::headerBackground_normal], rgba(255, 17, 238), 0));
}

// The exceptions are the values this sheet yields for Dusk where they differ from the palette's
// dusk column. Per the test's name, these are the first of duplicate definitions.
TEST_F(BuiltInSheetValues, DuskTakesTheFirstOfDuplicateDefinitions)
{
    expectValues(UiStyleModeDusk, true,
                 {{"GP_buttonContent_normal", rgba(0xf5, 0xf5, 0xf5)},
                  {"mainBackground_hover", rgba(0xef, 0xf2, 0xf6)},
                  {"content_normal", rgba(0xea, 0xea, 0xea)},
                  {"ProductName", rgba(0xff, 0xff, 0xff)},
                  {"SystemMenuBackground", rgba(0x37, 0x38, 0x38)}});
}

TEST_F(BuiltInSheetValues, BrightDay)
{
    // false selects the day column as the base. The final argument lists the one name whose probe
    // stays unresolved in this mode.
    expectValues(UiStyleModeBrightDay, false,
                 {{"GP_buttonContent_normal", rgba(0xf5, 0xf5, 0xf5)},
                  {"headerBackground_normal", rgba(0xee, 0xf0, 0xf4)},
                  {"mainBackground_hover", rgba(0xe6, 0xe9, 0xeb)},
                  {"content_normal", rgba(0x56, 0x59, 0x5c)},
                  {"SystemMenuBackground", rgba(0xe6, 0xe9, 0xeb)},
                  {"ProductName", rgba(0x56, 0x59, 0x5c)},
                  {"GP_active_normal", rgba(0x56, 0x59, 0x5c)},
                  {"GP_content_normal", rgba(0x56, 0x59, 0x5c)},
                  {"GP_contentSecondary_normal", rgba(0xda, 0xdd, 0xe1)},
                  {"GP_elementBackground_hover", rgba(0xc4, 0xc6, 0xca)},
                  {"GP_elementBackground_pressed", rgba(0xff, 0xff, 0xff)},
                  {"GP_mainBackground_normal", rgba(0xe5, 0xe5, 0xe5)}},
                 {QStringLiteral("GP_elementBackground_normal")});
}

TEST_F(BuiltInSheetValues, ScaleTwoDoublesPixelAndPointSizes)
{
    // Scale 2 with the built-in common sheet. Its whitespace-preceded 22px and 9pt sizes double,
    // while the probe's "padding-top:5px" has no space before the number and "8em" has another
    // unit, so both stay as written.
    applyText(QByteArray("QLabel#probe {\n    padding-top:5px;\n    min-width: 8em;\n}\n"), UiStyleModeDay, 2);
    const QString sheet = qApp->styleSheet();
    EXPECT_TRUE(sheet.contains(QStringLiteral("icon-size: 44px 44px;")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("font-size: 18pt;")));
    EXPECT_FALSE(sheet.contains(QStringLiteral("font-size: 9pt;")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("padding-top:5px;")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("min-width: 8em;")));
}

// ---- assembly rules on sheets of the test's own ------------------------------

struct AssemblyCase
{
    // Also serves as the test's name.
    const char *title;
    QByteArray common;
    QByteArray application;
    UiStyleMode mode;
    int scale;
    // Substrings that must appear in the built sheet.
    std::vector<const char *> present;
    // Substrings that must not appear, such as a variable that should have been replaced.
    std::vector<const char *> absent;
};

class StyleSheetAssembly : public UiStyleTest, public ::testing::WithParamInterface<AssemblyCase>
{
};

TEST_P(StyleSheetAssembly, Builds)
{
    const AssemblyCase &c = GetParam();
    // Declared before applyText so the planted sheet exists while it is read, and removed when the
    // test ends.
    CommonSheetFolder folder(c.common);
    applyText(c.application, c.mode, c.scale);
    const QString sheet = qApp->styleSheet();
    for (const char *text : c.present)
        EXPECT_TRUE(sheet.contains(QString::fromLatin1(text))) << "missing: " << text << "\nin:\n" << sheet.toStdString();
    for (const char *text : c.absent)
        EXPECT_FALSE(sheet.contains(QString::fromLatin1(text))) << "unexpected: " << text << "\nin:\n" << sheet.toStdString();
}

// Three mode blocks inside one comment, each opening with a "Mode=Name" line and closing with a
// bare "Mode=" line, and each defining @c differently. The single rule after them shows which
// block survived.
const QByteArray ThreeBlocks =
    "/*\nMode=Day\n@c: #0000ff\nMode=\nMode=Dusk\n@c: #00ff00\nMode=\nMode=BrightDay\n@c: #ff0000\nMode=\n*/\n"
    "QWidget { color: @c; }\n";

// Read off the cases: the first definition of a name wins, and the application sheet cannot
// redefine one. The application text follows the common text with nothing between. A rule line
// with a variable and a literal hex value defines that variable. An undefined variable stays, and
// mode names are case sensitive. The NUL cases give explicit lengths, 48 and 47, because the const
// char* constructor would stop at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, StyleSheetAssembly,
    ::testing::Values(
        AssemblyCase{"FirstDefinitionWins", "/*\n@a: #111111\n@a: #222222\n*/\nQWidget { color: @a; }\n", "", 0, 1,
                     {"QWidget { color: #111111; }"}, {"@a"}},
        AssemblyCase{"ApplicationSheetCannotOverride", "/*\n@a: #111111\n*/\nQWidget { color: @a; }\n",
                     "/*\n@a: #222222\n*/\nQLabel { color: @a; }\n", 0, 1,
                     {"QWidget { color: #111111; }", "QLabel { color: #111111; }"}, {"color: #222222"}},
        AssemblyCase{"ApplicationSheetFollowsWithoutSeparator", "QWidget { color: red; }", "QLabel { color: blue; }", 0, 1,
                     {"QWidget { color: red; }QLabel { color: blue; }"}, {}},
        AssemblyCase{"RuleLineWithLiteralDefines", "QWidget { color: @b; background: #123456; }\nQLabel { color: @b; }\n", "",
                     0, 1, {"QLabel { color: #123456; }"}, {"@b"}},
        AssemblyCase{"RgbaValue", "/*\n@d: rgba(1, 2, 3, 4)\n*/\nQWidget { color: @d; }\n", "", 0, 1,
                     {"QWidget { color: rgba(1, 2, 3, 4); }"}, {}},
        AssemblyCase{"UndefinedVariableStays", "QWidget { color: @nowhere; }\n", "", 0, 1, {"color: @nowhere;"}, {}},
        // "@a" defined first must not eat the start of "@ab".
        AssemblyCase{"NamesReplacedAsWholeWords", "/*\n@a: #111111\n@ab: #222222\n*/\nQWidget { color: @ab; border-color: @a; }\n",
                     "", 0, 1, {"color: #222222;", "border-color: #111111;"}, {"#111111b"}},
        AssemblyCase{"DayKeepsDay", ThreeBlocks, "", 0, 1, {"QWidget { color: #0000ff; }", "Mode=Day\n"},
                     {"#00ff00", "#ff0000", "Mode=Dusk", "Mode=BrightDay"}},
        AssemblyCase{"DuskKeepsDusk", ThreeBlocks, "", 2, 1, {"QWidget { color: #00ff00; }"}, {"#0000ff", "#ff0000"}},
        AssemblyCase{"BrightDayKeepsBrightDay", ThreeBlocks, "", 3, 1, {"QWidget { color: #ff0000; }"},
                     {"#0000ff", "#00ff00"}},
        AssemblyCase{"ModeNameIsCaseSensitive", "/*\nMode=dusk\n@c: #00ff00\nMode=\n*/\nQWidget { color: @c; }\n", "", 1, 1,
                     {"color: @c;", "Mode=Mode="}, {"#00ff00"}},
        AssemblyCase{"TextAfterNulIsDropped", QByteArray("QWidget { color: red; }\0QFrame { color: green; }", 48),
                     QByteArray("QLabel { color: blue; }\0QMenu { color: black; }", 47), 0, 1,
                     {"QWidget { color: red; }QLabel { color: blue; }"}, {"QFrame", "QMenu"}},
        AssemblyCase{"ScaleTwo", "QWidget { icon-size: 22px 22px; font-size: 9pt; padding-top:5px; margin: 3dummy; }", "",
                     0, 2, {"icon-size: 44px 44px;", "font-size: 18pt;", "padding-top:5px;", "margin: 6px;"}, {}},
        AssemblyCase{"ScaleOneTouchesNothing", "QWidget { icon-size: 22px 22px; font-size: 9pt; margin: 3dummy; }", "", 0, 1,
                     {"QWidget { icon-size: 22px 22px; font-size: 9pt; margin: 3dummy; }"}, {}}),
    [](const auto &info) { return std::string(info.param.title); });

// ---- failures -----------------------------------------------------------------

class StyleSheetFailures : public UiStyleTest
{
};

TEST_F(StyleSheetFailures, MissingCommonSheetUnderUiStyleDirChangesOnlyThePalette)
{
    // Set beforehand so the test can show that a missing common sheet leaves the current sheet
    // untouched.
    const QString before = QStringLiteral("QWidget { color: red; }");
    qApp->setStyleSheet(before);
    QTemporaryDir empty;
    // The empty folder has no uistyle/CommonStylesheet.css. The variable still names it after the
    // folder is removed at the end of the test.
    qputenv("UISTYLEDIR", empty.path().toLocal8Bit());
    QBuffer application;
    application.setData("QLabel { color: blue; }");

    applyStyleSheet(&application, UiStyleModeDusk, 1);

    EXPECT_EQ(qApp->styleSheet(), before);
    // The application device is not left open, even though the build was abandoned.
    EXPECT_FALSE(application.isOpen());
    // Dusk's content_normal is taken as 163,163,163, so the palette still switched mode while the
    // sheet did not change.
    EXPECT_TRUE(sameColor(UiStylePalette[UiStyleColor::content_normal], rgba(163, 163, 163), 0));
}

TEST_F(StyleSheetFailures, ApplicationSheetThatCannotBeOpenedIsSkipped)
{
    QBuffer empty;
    // An empty buffer adds nothing, so this sheet is the built-in common sheet alone.
    applyStyleSheet(&empty, UiStyleModeDay, 1);
    const QString commonOnly = qApp->styleSheet();
    ASSERT_FALSE(commonOnly.isEmpty());

    // Clears the sheet so that only the next call can make it equal commonOnly again.
    qApp->setStyleSheet(QString());
    // The folder does not exist, so the open fails and only the application part is skipped.
    QFile missing(QDir::temp().filePath(QStringLiteral("no-such-folder/no-such-sheet.css")));
    applyStyleSheet(&missing, UiStyleModeDay, 1);
    EXPECT_EQ(qApp->styleSheet(), commonOnly);
}

TEST_F(StyleSheetFailures, ApplicationDeviceIsClosedAfterReading)
{
    QBuffer application;
    application.setData("QLabel { color: blue; }");
    applyStyleSheet(&application, UiStyleModeDay, 1);
    // applyStyleSheet opened the device to read it and closed it before returning.
    EXPECT_FALSE(application.isOpen());
    EXPECT_TRUE(qApp->styleSheet().endsWith(QStringLiteral("QLabel { color: blue; }")));
}

// ---- debug dump ---------------------------------------------------------------

class StyleSheetDebugFile : public UiStyleTest
{
protected:
    // Makes the scratch folder the current directory, because the dump path checked here lies
    // there. A failed ASSERT stops the test before any body runs.
    void SetUp() override
    {
        UiStyleTest::SetUp();
        ASSERT_TRUE(workDir.isValid());
        previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(workDir.path()));
    }
    void TearDown() override
    {
        // Restores the previous directory before the base fixture tears down, so later tests do
        // not run inside a folder about to be removed.
        QDir::setCurrent(previous);
        UiStyleTest::TearDown();
    }
    QString debugPath() const { return workDir.filePath(QStringLiteral("stylesheet_debug.css")); }

    // Initialised before SetUp runs, so isValid can be checked there.
    QTemporaryDir workDir{scratchTemplate()};
    QString previous;
};

TEST_F(StyleSheetDebugFile, WrittenOnlyWhenAsked)
{
    applyText("QLabel { color: @content_normal; }", UiStyleModeDay);
    // UISTYLE_DEBUG_STYLESHEET is not yet set, so no dump may appear.
    EXPECT_FALSE(QFile::exists(debugPath()));

    qputenv("UISTYLE_DEBUG_STYLESHEET", "1");
    {
        // A stale, much longer file: a dump written over it without truncating would leave
        // trailing x's and fail the equality below.
        QFile stale(debugPath());
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write(QByteArray(100000, 'x'));
    }
    applyText("QLabel { color: @content_normal; }", UiStyleModeDay);
    QFile dump(debugPath());
    ASSERT_TRUE(dump.open(QIODevice::ReadOnly | QIODevice::Text));
    // #616161 is Day's content_normal, the same 97,97,97 checked in SheetNotAFileTest.
    EXPECT_EQ(QString::fromLocal8Bit(dump.readAll()), qApp->styleSheet());
    EXPECT_TRUE(qApp->styleSheet().endsWith(QStringLiteral("QLabel { color: #616161; }")));
}

TEST_F(StyleSheetDebugFile, SheetIsSetEvenWhenTheFileCannotBeCreated)
{
    // A folder with the dump's name makes creating the file impossible.
    ASSERT_TRUE(QDir(workDir.path()).mkdir(QStringLiteral("stylesheet_debug.css")));
    qputenv("UISTYLE_DEBUG_STYLESHEET", "yes");
    applyText("QLabel { color: @content_normal; }", UiStyleModeDay);
    EXPECT_TRUE(qApp->styleSheet().endsWith(QStringLiteral("QLabel { color: #616161; }")));
}

// ---- files that are not regular, or too large -----------------------------------

namespace {

// Where a sheet is read from: the common sheet under "UISTYLEDIR", or the
// application's sheet file. What the application's style sheet is when that
// sheet cannot be read, given the sheet as it was before and the sheet made
// of the common one alone.
struct SheetPlace {
    // Used in test names and printed output.
    const char *name;
    QString (*prepare)(const QString &folder); // the path to plant at
    // True selects the previous sheet as the expected fallback, false the common-only sheet.
    bool common;
};

// Google Test calls this to print the parameter, showing its name rather than raw bytes.
void PrintTo(const SheetPlace &place, std::ostream *os)
{
    *os << place.name;
}

// Lambdas without captures convert to the plain function pointer in prepare. The common entry also
// creates the uistyle folder and points UISTYLEDIR at the scratch folder.
const SheetPlace sheetPlaces[] = {
    {"CommonSheet",
     [](const QString &folder) {
         QDir(folder).mkpath(QStringLiteral("uistyle"));
         qputenv("UISTYLEDIR", folder.toLocal8Bit());
         return folder + QStringLiteral("/uistyle/CommonStylesheet.css");
     },
     true},
    {"ApplicationSheet", [](const QString &folder) { return folder + QStringLiteral("/application.css"); },
     false},
};

class SheetFileTest : public UiStyleTest
{
protected:
    // Measures commonOnly before any prepare has set UISTYLEDIR, then puts previous back so each
    // test starts from a known sheet.
    void SetUp() override
    {
        UiStyleTest::SetUp();
        ASSERT_TRUE(scratch.isValid());
        // The sheet of the built-in common sheet alone.
        QBuffer none;
        applyStyleSheet(&none, UiStyleModeDay, 1);
        commonOnly = qApp->styleSheet();
        ASSERT_FALSE(commonOnly.isEmpty());
        qApp->setStyleSheet(previous);
    }

    // Applies the sheets with the planted path in its place; true when the
    // planted sheet was taken as one that cannot be read.
    bool takenForUnreadable(const SheetPlace &place, const QString &path)
    {
        // When the planted path is the common sheet, the application sheet is this readable
        // buffer, and the planted file is reached through UISTYLEDIR instead.
        QBuffer applicationBuffer;
        applicationBuffer.setData("QLabel { color: blue; }");
        QFile applicationFile(path);
        // The cast gives the conditional operator a common pointer type; QBuffer* and QFile* do
        // not convert to each other.
        applyStyleSheet(place.common ? static_cast<QIODevice *>(&applicationBuffer) : &applicationFile,
                        UiStyleModeDay, 1);
        // An unreadable common sheet leaves the previous sheet, as in the missing-common test. An
        // unreadable application sheet leaves the common sheet alone.
        return qApp->styleSheet() == (place.common ? previous : commonOnly);
    }

    // Declared before scratch and initialised in class, so it is ready when SetUp reads it.
    const QString previous = QStringLiteral("QWidget { color: red; }");
    QString commonOnly;
    QTemporaryDir scratch{scratchTemplate()};
};

} // namespace

#ifdef Q_OS_UNIX
// Each parameter pairs a place with one kind of non-regular entry to plant there.
class SheetNotAFileTest : public SheetFileTest,
                          public ::testing::WithParamInterface<std::tuple<SheetPlace, specialfiles::Kind>>
{
};

// Not read, as if it could not be opened, and not waited on.
TEST_P(SheetNotAFileTest, IsNotRead)
{
    const SheetPlace &place = std::get<0>(GetParam());
    const QString path = place.prepare(scratch.path());
    // Link kinds point into this folder.
    QDir(scratch.path()).mkdir(QStringLiteral("targets"));
    // Kinds this system cannot make are skipped rather than failed.
    if (!std::get<1>(GetParam()).make(path, scratch.filePath(QStringLiteral("targets"))))
        GTEST_SKIP() << "cannot make it here";
    // A snapshot of the entry, compared afterwards to show it was not changed.
    const QString before = specialfiles::describe(path);

    // Armed for ten seconds around the call. fired() being true is read as the sheet having been
    // waited on.
    FifoUnblocker unblocker(path, std::chrono::seconds(10));
    EXPECT_TRUE(takenForUnreadable(place, path));
    unblocker.dismiss();
    EXPECT_FALSE(unblocker.fired()) << "the sheet was waited on";
    EXPECT_EQ(specialfiles::describe(path), before);
    // The palette follows the mode all the same.
    EXPECT_TRUE(sameColor(UiStylePalette[UiStyleColor::content_normal], rgba(97, 97, 97), 0));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SheetNotAFileTest,
    ::testing::Combine(::testing::ValuesIn(sheetPlaces), ::testing::ValuesIn(specialfiles::notAFile)),
    [](const auto &info) {
        // The place and the kind are joined into one test name, for example CommonSheet followed
        // by the kind's name.
        return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
    });
#endif

// A sheet is read up to 1 MiB; a larger one is not read at all.
class SheetSizeTest : public SheetFileTest,
                      public ::testing::WithParamInterface<std::tuple<SheetPlace, int>>
{
};

TEST_P(SheetSizeTest, LargerThanTheBoundIsNotRead)
{
    // Only two sizes are used, exactly 1 MiB and one byte more.
    const SheetPlace &place = std::get<0>(GetParam());
    const int size = std::get<1>(GetParam());
    const QString path = place.prepare(scratch.path());
    QByteArray sheet = "QFrame { color: green; } /*";
    sheet += QByteArray(size - sheet.size() - 2, 'x') + "*/";
    ASSERT_EQ(sheet.size(), size);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(sheet), size);
    }

    const bool unread = takenForUnreadable(place, path);
    // At exactly 1048576 bytes the sheet is read; one byte more and it falls back as if
    // unreadable.
    EXPECT_EQ(unread, size > (1 << 20));
    EXPECT_EQ(qApp->styleSheet().contains(QStringLiteral("QFrame { color: green; }")), !unread);
}

// Every place is tried with both sizes.
INSTANTIATE_TEST_SUITE_P(Sizes, SheetSizeTest,
                         ::testing::Combine(::testing::ValuesIn(sheetPlaces),
                                            ::testing::Values(1 << 20, (1 << 20) + 1)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name)
                                 + (std::get<1>(info.param) > (1 << 20) ? "OverTheBound" : "AtTheBound");
                         });

#ifdef Q_OS_UNIX
// What may be at the debug file's place, besides the kinds that are not a
// file: a link to a regular file, which is not written through either.
const specialfiles::Kind linkToAFile{"LinkToFile", [](const QString &path, const QString &scratch) {
    QFile target(scratch + QStringLiteral("/target.css"));
    // Writes "kept\n", five bytes, to a target and links the debug path to it. Any failing step
    // short-circuits to false, so the test is skipped.
    return target.open(QIODevice::WriteOnly) && target.write("kept\n") == 5 && QFile::link(target.fileName(), path);
}};

std::vector<specialfiles::Kind> debugFileKinds()
{
    // Copies the not-a-file kinds and appends the link case.
    std::vector<specialfiles::Kind> kinds(std::begin(specialfiles::notAFile), std::end(specialfiles::notAFile));
    kinds.push_back(linkToAFile);
    return kinds;
}

// Inherits the change of current directory, so debugPath is where the dump would go.
class StyleSheetDebugFileNotAFile : public StyleSheetDebugFile,
                                    public ::testing::WithParamInterface<specialfiles::Kind>
{
};

// Left as it is, and what it leads to too, without waiting; the sheet is set
// all the same.
TEST_P(StyleSheetDebugFileNotAFile, IsLeftAlone)
{
    QDir(workDir.path()).mkdir(QStringLiteral("targets"));
    const QString targets = workDir.filePath(QStringLiteral("targets"));
    if (!GetParam().make(debugPath(), targets))
        GTEST_SKIP() << "cannot make it here";
    const QString before = specialfiles::describe(debugPath());
    // QDir::System also lists entries such as fifos and sockets, so anything created through a
    // dangling link shows up.
    const QStringList targetsBefore = QDir(targets).entryList(QDir::AllEntries | QDir::System);
    QFile target(targets + QStringLiteral("/target.css"));
    // Only the link kind creates target.css; for the other kinds the recorded content is empty.
    const QByteArray targetContent = target.open(QIODevice::ReadOnly) ? target.readAll() : QByteArray();
    target.close();

    // Enables the dump, so the planted entry is exactly where it would be written.
    qputenv("UISTYLE_DEBUG_STYLESHEET", "1");
    FifoUnblocker unblocker(debugPath(), std::chrono::seconds(10));
    applyText("QLabel { color: @content_normal; }", UiStyleModeDay);
    unblocker.dismiss();
    EXPECT_FALSE(unblocker.fired()) << "the debug file was waited on";

    EXPECT_TRUE(qApp->styleSheet().endsWith(QStringLiteral("QLabel { color: #616161; }")));
    EXPECT_EQ(specialfiles::describe(debugPath()), before);
    EXPECT_EQ(QDir(targets).entryList(QDir::AllEntries | QDir::System), targetsBefore)
        << "something was made where a link leads";
    // Content is compared only when the target exists.
    if (target.open(QIODevice::ReadOnly)) {
        EXPECT_EQ(target.readAll(), targetContent) << "the file a link leads to was written";
    }
}

// Each kind's own name becomes the test name.
INSTANTIATE_TEST_SUITE_P(Kinds, StyleSheetDebugFileNotAFile, ::testing::ValuesIn(debugFileKinds()),
                         [](const auto &info) { return std::string(info.param.name); });
#endif
