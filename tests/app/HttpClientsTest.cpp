#include "app/HttpClients.h"
#include "app/UpdateCheck.h"

#include <gtest/gtest.h>

TEST(BasicJsonParse, ReadsFlatObjectsAndLooksUpIgnoringCase)
{
    TBasicJsonParse json;
    json.Parse(R"({"Version":"3.05.37","url":"https:\/\/host\/setup.exe"})");
    EXPECT_EQ(json.Value("version"), QString("3.05.37"));
    EXPECT_EQ(json.Value("URL"), QString("https://host/setup.exe"));
    EXPECT_EQ(json.Value("missing"), QString());
    EXPECT_EQ(json.Keys.size(), 2);

    // Blanks and line breaks of a pretty-printed reply stay out of the values.
    json.Parse("{\n  \"version\": \"3.05.40\",\n  \"url\": \"https://h/x\"\n}\n");
    EXPECT_EQ(json.Value("version"), QString("3.05.40"));
    EXPECT_EQ(json.Value("url"), QString("https://h/x"));

    // Nesting is not followed: inner pairs become top-level pairs.
    json.Parse(R"({"data":{"version":"1.2.3"}})");
    EXPECT_EQ(json.Value("version"), QString("1.2.3"));

    json.Clear();
    EXPECT_TRUE(json.Keys.isEmpty());
    EXPECT_TRUE(json.Values.isEmpty());
}

TEST(BasicJsonParse, ReadsLooseTextPairByPair)
{
    TBasicJsonParse json;
    // Not valid JSON: the lenient reading keeps a colon in a value and cuts a key at one.
    json.Parse("{version:3.05.37,url:https://h/x,a:b:c}");
    EXPECT_EQ(json.Value("version"), QString("3.05.37"));
    EXPECT_EQ(json.Value("url"), QString("https://h/x"));
    EXPECT_EQ(json.Value("a"), QString("b:c"));
    json.Parse("not json at all");
    EXPECT_TRUE(json.Keys.isEmpty());
}

TEST(HTTPPostFile, ParseUploadReplyTakesSecondAndFourthToken)
{
    struct Row {
        const char *reply;
        const char *email;
        const char *pin;
    };
    const Row rows[] = {
        {R"({"email":"a@b.c","pin":"1234"})", "a@b.c", "1234"},
        {R"({"id": "a@b.c", "code": 77})", "a@b.c", "77"},
        {R"({"email":"a@b.c"})", "a@b.c", ""},
        {R"({"email"})", "", ""},
        {"", "", ""},
    };
    for (const Row &row : rows) {
        THTTPPostFile post("http://127.0.0.1/");
        post.ResponseStream = row.reply;
        post.ParseUploadReply();
        EXPECT_EQ(post.ReplyEmail, QString(row.email)) << row.reply;
        EXPECT_EQ(post.ReplyPin, QString(row.pin)) << row.reply;
    }
}

TEST(UpdateCheck, VersionsCompareAsNumbers)
{
    EXPECT_EQ(ParseVersion("3.05.36"), 305036);
    EXPECT_EQ(ParseVersion("3.5.36"), 305036);
    EXPECT_EQ(ParseVersion("10.0.1"), 1000001);
    EXPECT_FALSE(ParseVersion(""));
    EXPECT_FALSE(ParseVersion("3.05"));
    EXPECT_FALSE(ParseVersion("latest"));
    EXPECT_TRUE(IsNewerVersion("3.05.36", "3.05.37"));
    EXPECT_TRUE(IsNewerVersion("3.05.36", "3.06.0"));
    EXPECT_FALSE(IsNewerVersion("3.05.36", "3.5.36"));
    EXPECT_FALSE(IsNewerVersion("3.05.36", "3.05.35"));
    EXPECT_FALSE(IsNewerVersion("3.05.36", "garbage"));
    EXPECT_EQ(UnescapeSlashes(R"(https:\/\/h\/a\/b)"), QString("https://h/a/b"));
}

TEST(ResultsService, AddressDefaultsToHttps)
{
    EXPECT_TRUE(kBuiltInResultsService.startsWith("https://"));
    EXPECT_EQ(ResultsServiceUrl(""), DefaultResultsService());
    EXPECT_EQ(ResultsServiceUrl("  "), DefaultResultsService());
    EXPECT_EQ(ResultsServiceUrl("https://example.test/"), QString("https://example.test"));
}
