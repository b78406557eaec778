// The server's framing of its input into request lines, whatever pieces the bytes arrive in: whole lines taken, a
// line over the limit refused once however it arrives and never held, a last line without its end taken at the end.
#include "host/server/protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Recorder : tvserver::LineFramer::Sink
{
    std::vector<std::string> Events;
    void TakeLine(QByteArray Line) override { Events.push_back("L:" + Line.toStdString()); }
    void RefuseLongLine() override { Events.push_back("refused"); }
};

// Feeds the pieces, then ends the input; the events, and "end:" and the last line when one came at the end.
std::vector<std::string> frame(qsizetype MaxLine, const std::vector<std::string> &Pieces)
{
    tvserver::LineFramer framer(MaxLine);
    Recorder r;
    for (const std::string &p : Pieces)
        framer.Feed(QByteArrayView(p.data(), static_cast<qsizetype>(p.size())), r);
    if (const std::optional<QByteArray> last = framer.End())
        r.Events.push_back("end:" + last->toStdString());
    return r.Events;
}

TEST(ServerLineFraming, LinesAreTheSameHoweverTheBytesArrive)
{
    using V = std::vector<std::string>;
    const struct
    {
        const char *name;
        qsizetype max;
        V pieces;
        V events;
    } cases[] = {
        {"whole lines", 10, {"one\ntwo\n"}, {"L:one", "L:two"}},
        {"a line in pieces", 10, {"o", "n", "e\nt", "wo\n"}, {"L:one", "L:two"}},
        {"empty lines", 10, {"\n\n"}, {"L:", "L:"}},
        {"a last line without its end", 10, {"one\ntw", "o"}, {"L:one", "end:two"}},
        {"nothing after the last line end", 10, {"one\n"}, {"L:one"}},
        {"no input", 10, {}, {}},
        {"exactly the limit", 5, {"abcde\n", "abcde"}, {"L:abcde", "end:abcde"}},
        // Over the limit: refused whether its end comes with it or later, and its rest is dropped.
        {"too long with its end", 5, {"abcdef\nok\n"}, {"refused", "L:ok"}},
        {"too long in pieces", 5, {"abc", "def", "ghi", "\nok\n"}, {"refused", "L:ok"}},
        {"too long byte by byte", 3, {"a", "b", "c", "d", "e", "\n", "o", "k", "\n"}, {"refused", "L:ok"}},
        {"too long at the end", 3, {"ok\nabcdef"}, {"L:ok", "refused"}},
        {"two long lines", 2, {"abc\nxyz\n"}, {"refused", "refused"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(frame(c.max, c.pieces), c.events);
    }
}

// The sink may end the input while a line is handed over (a reply it cannot write): the rest is not taken.
TEST(ServerLineFraming, NothingIsTakenAfterTheEnd)
{
    struct Ending : Recorder
    {
        tvserver::LineFramer *Framer = nullptr;
        void TakeLine(QByteArray Line) override
        {
            Recorder::TakeLine(Line);
            EXPECT_FALSE(Framer->End().has_value());
        }
    };
    tvserver::LineFramer framer(10);
    Ending r;
    r.Framer = &framer;
    framer.Feed(QByteArrayView("one\ntwo\nthr"), r);
    framer.Feed(QByteArrayView("ee\n"), r);
    EXPECT_EQ(r.Events, std::vector<std::string>{"L:one"});
    EXPECT_FALSE(framer.End().has_value());
}

} // namespace
