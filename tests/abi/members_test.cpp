// Members whose behaviour is the interface's own: the empty LastTakeoffInfo, Factory as the Y factor, the manager
// brackets that do nothing, the style that is not handed back, and the add-in kind read from a non-zero Boolean.
#include "abi_library.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTimer>

using namespace tvabi;

namespace {

// The same floor with a Y scale and factor (1/3" = 1'-0", 36) kept while the cell is not dual-scaled.
const char kAreaWithY[] = "//Drawing Data//\r\n"
                          "1,=1,1/4\",48,4,OS\r\n"
                          "2,C6=3109,4291,1173,2031,3166432,5,2,0,7,0,1/4\",48,2,RFU,,,-1.000,,,,,,0,,0,0,0,1,,1,3,1,"
                          "FF,,0,0,0,1,0,0,1/3\",36,4\r\n"
                          "3,1,3109,1173\r\n"
                          "3,3,4291,1173\r\n"
                          "3,3,4291,2031\r\n"
                          "3,3,3109,2031\r\n"
                          "3,4,3109,1173\r\n";

class Members : public ControlTest
{
protected:
    // The project, and the living room floor as the current cell.
    void openProject()
    {
        ASSERT_EQ(TV(tv_put_DefaultData)(C, kProject), TV_S_OK) << TV(tv_error_text)();
        ASSERT_EQ(TV(tv_ClearCells)(C), TV_S_OK);
        ASSERT_EQ(TV(tv_Append)(C, "Sheet1!$C$5", AreaText()), TV_S_OK);
        ASSERT_EQ(TV(tv_CellsLoaded)(C), TV_S_OK);
        ASSERT_EQ(TV(tv_put_SRC)(C, "Sheet1!$C$5"), TV_S_OK);
    }
    std::string text(int32_t (*Get)(tv_control *, char **))
    {
        char *t = nullptr;
        EXPECT_EQ(Get(C, &t), TV_S_OK);
        return Take(t);
    }
    std::string drawingData() { return text(TV(tv_get_DrawingData)); }
};

TEST_F(Members, LastTakeoffInfoReadsEmptyWhateverWasPut)
{
    for (const char *put : {"Area 120 sq ft", "", "x"}) {
        ASSERT_EQ(TV(tv_put_LastTakeoffInfo)(C, put), TV_S_OK);
        EXPECT_EQ(text(TV(tv_get_LastTakeoffInfo)), "");
    }
}

TEST_F(Members, FactoryIsTheYFactorOfTheCurrentCellAlsoWithoutDualScale)
{
    openProject();
    EXPECT_EQ(Messages(), "");
    const struct
    {
        const char *Ref, *Text;
        double Factor, Factory;
    } cells[] = {{"Sheet1!$C$5", AreaText(), 48, 0}, {"Sheet1!$C$6", kAreaWithY, 48, 36}};
    for (const auto &c : cells) {
        SCOPED_TRACE(c.Ref);
        ASSERT_EQ(TV(tv_Append)(C, c.Ref, c.Text), TV_S_OK);
        ASSERT_EQ(TV(tv_put_SRC)(C, c.Ref), TV_S_OK);
        double factor = 0, factory = -1;
        ASSERT_EQ(TV(tv_get_Factor)(C, &factor), TV_S_OK);
        ASSERT_EQ(TV(tv_get_Factory)(C, &factory), TV_S_OK);
        EXPECT_EQ(factor, c.Factor);
        EXPECT_EQ(factory, c.Factory);
        tv_variant out{};
        ASSERT_EQ(TV(tv_invoke)(C, 267, TV_GET, nullptr, 0, &out), TV_S_OK);
        EXPECT_EQ(out.type, TV_DOUBLE);
        EXPECT_EQ(out.v.d, c.Factory);
    }
    int16_t same = 0;
    int32_t oldType = -1;
    ASSERT_EQ(TV(tv_get_IsSameScaleType)(C, &oldType, &same), TV_S_OK);
    EXPECT_EQ(oldType, 0); // learnt: not dual-scaled
    EXPECT_EQ(same, -1);
}

TEST_F(Members, ManagerBracketsSucceedAndChangeNothing)
{
    openProject();
    const std::string before = drawingData(), paths = text(TV(tv_get_PathData));
    int32_t count = 0;
    ASSERT_EQ(TV(tv_get_ManagerDrawingCount)(C, &count), TV_S_OK);
    EXPECT_EQ(TV(tv_Manager_Initiate)(C), TV_S_OK);
    EXPECT_EQ(text(TV(tv_get_ManagerPathData)), ""); // still no manager
    EXPECT_EQ(TV(tv_Manager_Terminate)(C), TV_S_OK);
    EXPECT_EQ(TV(tv_invoke)(C, 233, TV_METHOD, nullptr, 0, nullptr), TV_S_OK);
    EXPECT_EQ(TV(tv_invoke)(C, 234, TV_METHOD, nullptr, 0, nullptr), TV_S_OK);
    EXPECT_EQ(drawingData(), before);
    EXPECT_EQ(text(TV(tv_get_PathData)), paths);
    int32_t after = -1;
    ASSERT_EQ(TV(tv_get_ManagerDrawingCount)(C, &after), TV_S_OK);
    EXPECT_EQ(after, count);
    EXPECT_EQ(Messages(), "");
}

TEST_F(Members, ChangeStyleLeavesItsArgumentAsPassed)
{
    for (int32_t style : {7, 0, -3, 250}) {
        int32_t s = style;
        ASSERT_EQ(TV(tv_digitize_ChangeStyle)(C, &s), TV_S_OK);
        EXPECT_EQ(s, style);
        tv_variant v = Long(style, true);
        ASSERT_EQ(TV(tv_invoke)(C, 246, TV_METHOD, &v, 1, nullptr), TV_S_OK);
        EXPECT_EQ(v.v.l, style);
    }
    Messages();
}

// A stored takeoff put while nothing of the control's is on screen, naming a drawing the project does not have (a
// put of DrawingData empties the project first): the put returns with somebody at the screen too, and the reader's
// message waits in the log of messages for the host instead of in a box.
TEST_F(Members, ADrawingDataPutNamingNoDrawingReturnsAndLogsTheReadersMessage)
{
    openProject();
    ASSERT_EQ(Messages(), "");
    ASSERT_EQ(TV(tv_set_interactive)(1), TV_S_OK);
    const int32_t put = TV(tv_put_DrawingData)(C, kAreaWithY);
    TV(tv_set_interactive)(0);
    EXPECT_EQ(put, TV_S_OK) << TV(tv_error_text)();
    EXPECT_EQ(Messages(), "Missing Information: The default cell containing drawing information appears to be "
                          "missing. Tallyvane is unable to correctly process takeoff cell .\x1e");
}

TEST_F(Members, AnyNonZeroUseXlamNamesTheXlamAddInInTheAboutBox)
{
    ASSERT_EQ(TV(tv_digitize_setVersion)(C, "7.1.0.3", 2), TV_S_OK);
    Messages();
    ASSERT_EQ(TV(tv_set_interactive)(1), TV_S_OK);
    QStringList labels;
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, &labels] {
        auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!box)
            return;
        timer->stop();
        timer->deleteLater();
        for (QLabel *l : box->findChildren<QLabel *>())
            if (l->isVisible())
                labels << l->text();
        box->reject();
    });
    timer->start();
    ASSERT_EQ(TV(tv_digitize_HelpAbout)(C), TV_S_OK);
    EXPECT_TRUE(labels.contains(QStringLiteral("XLAM Version:"))) << labels.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(labels.contains(QStringLiteral("7.1.0.3"))) << labels.join(QLatin1Char('|')).toStdString();
}

} // namespace

namespace {

// DefaultData hands back the text it was last given, byte for byte, or the part before the project data when the
// text brings them, whatever came between: another text, the header, the same text again, an empty one.
TEST_F(Members, DefaultDataGivesBackWhatItWasLastGiven)
{
    const std::string plain = "Plan \xc3\xa9tage 2, \"Nord\" C:\\plans \xf0\x9f\x93\x90 1/4\" = 1'-0\"\r\n";
    const std::string large = [&] {
        std::string t;
        for (int i = 0; i < 20000; ++i)
            t += plain;
        return t;
    }();
    const std::string project = kProject;
    const std::string beforeData = project.substr(0, project.find("//Drawing Data//"));
    enum Member { Data, Header };
    const struct
    {
        const char *name;
        std::vector<std::pair<Member, std::string>> puts;
        std::string expected;
    } cases[] = {
        {"a text without project data", {{Data, plain}}, plain},
        {"a large one", {{Data, large}}, large},
        {"the same text twice", {{Data, large}, {Data, large}}, large},
        {"the header put after it", {{Data, plain}, {Header, "Job=J\r\n"}}, plain},
        {"project data after a plain text", {{Data, large}, {Data, project}}, beforeData},
        {"a plain text after project data", {{Data, project}, {Data, plain}}, plain},
        {"an empty text after a large one", {{Data, large}, {Data, ""}}, ""},
        {"another text after a large one", {{Data, large}, {Data, plain}}, plain},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto &[member, text] : c.puts)
            ASSERT_EQ((member == Data ? TV(tv_put_DefaultData) : TV(tv_put_DefaultHeader))(C, text.c_str()), TV_S_OK)
                << TV(tv_error_text)();
        for (int read = 0; read < 2; ++read)
            EXPECT_TRUE(text(TV(tv_get_DefaultData)) == c.expected) << "read " << read + 1;
    }
}

} // namespace
