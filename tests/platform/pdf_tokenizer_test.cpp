// Tokens of page content as the parser sees them.
#include "platform/pdf/pdf_tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Kind = PdfContentTokenizer::Kind;

// Collects tokens until Next reports the end. It stops at 1000 so that input the tokenizer never
// finishes still ends the test.
std::vector<PdfContentTokenizer::Token> All(const QByteArray &content)
{
    PdfContentTokenizer t(content);
    std::vector<PdfContentTokenizer::Token> out;
    PdfContentTokenizer::Token tok;
    while (t.Next(tok) && out.size() < 1000)
        out.push_back(tok);
    return out;
}

} // namespace

TEST(PdfContentTokenizer, ReadsEveryKindOfToken)
{
    // One sample of each kind: signed and dotted numbers, a name with a #20 escape, a literal
    // string with an escaped parenthesis, and a hex string. It also has delimiters, keywords,
    // operators that are quote marks, and a comment that gives no token.
    const auto t = All("12 -3.5 +.5 4. /Na#20me (a\\)b) <FEFF0041> [ ] << >> true null T* ' % comment\n\"");
    struct Expect
    {
        Kind K;
        double N;
        std::string Text;
    };
    const Expect e[] = {
        {Kind::Integer, 12, ""},     {Kind::Real, -3.5, ""},  {Kind::Real, 0.5, ""},     {Kind::Real, 4, ""},
        {Kind::Name, 0, "Na me"},    {Kind::String, 0, "a)b"}, {Kind::String, 0, std::string("\xFE\xFF\x00\x41", 4)},
        {Kind::ArrayOpen, 0, ""},    {Kind::ArrayClose, 0, ""}, {Kind::DictOpen, 0, ""}, {Kind::DictClose, 0, ""},
        {Kind::Bool, 1, ""},         {Kind::Null, 0, ""},      {Kind::Word, 0, "T*"},   {Kind::Word, 0, "'"},
        {Kind::Word, 0, "\""},
    };
    // Sixteen tokens are expected, because the comment yields none.
    ASSERT_EQ(t.size(), std::size(e));
    for (size_t i = 0; i < t.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t[i].Type, e[i].K);
        EXPECT_DOUBLE_EQ(t[i].Number, e[i].N);
        if (e[i].K == Kind::Name || e[i].K == Kind::String || e[i].K == Kind::Word) {
            EXPECT_EQ(t[i].Text, e[i].Text);
        }
    }
    // The Hex flag is what tells the literal string at 5 from the hex string at 6.
    EXPECT_FALSE(t[5].Hex);
    EXPECT_TRUE(t[6].Hex);
}

TEST(PdfContentTokenizer, InlineImageDataIsOneToken)
{
    PdfContentTokenizer t("BI /W 2 /H 1 /BPC 8 /CS /G ID \x01\x45I\xFF EI Q");
    PdfContentTokenizer::Token tok;
    std::vector<std::string> words;
    while (t.Next(tok)) {
        if (tok.Type == Kind::Word && tok.Text == "ID") {
            // ReadInlineImage is called at the ID word and turns tok into the raw data up to the
            // real EI. That EI then comes back as an ordinary word.
            ASSERT_TRUE(t.ReadInlineImage(tok));
            EXPECT_EQ(tok.Type, Kind::InlineImage);
            EXPECT_EQ(tok.Text.substr(0, 4), std::string("\x01\x45I\xFF", 4));
            continue;
        }
        if (tok.Type == Kind::Word)
            words.push_back(tok.Text);
    }
    EXPECT_EQ(words, (std::vector<std::string>{"BI", "EI", "Q"}));
}

// Each malformed input must end within ten tokens, and a lone closing parenthesis must give a Bad
// token first.
TEST(PdfContentTokenizer, MalformedInputGivesBadTokensAndEnds)
{
    for (const QByteArray &bad : {QByteArray("(unterminated"), QByteArray("<zz>"), QByteArray(")"),
                                  QByteArray(">"), QByteArray("<<<"), QByteArray("/A#zz"), QByteArray("\x00\x01", 2)}) {
        SCOPED_TRACE(bad.toStdString());
        const auto t = All(bad);
        EXPECT_LT(t.size(), 10u);
    }
    const auto t = All(")");
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t[0].Type, Kind::Bad);
}
