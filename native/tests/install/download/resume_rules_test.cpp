#include "install/download/resume_rules.hpp"

#include <gtest/gtest.h>

namespace vantel::install {
namespace {

using Action = HeadVerdict::Action;

platform::ResponseHead head(int status, std::optional<std::uint64_t> length,
                            std::vector<std::pair<std::string, std::string>> headers = {}) {
  return {status, length, std::move(headers)};
}

// Without a validator for If-Range the rest might come from another file, so
// nothing is asked for but the whole.
TEST(ResumeHeaders, AskForTheRestOnlyWithAValidator) {
  const std::string date = "Wed, 21 Oct 2026 07:28:00 GMT";
  EXPECT_EQ(resume_headers({0, std::nullopt, ""}), std::vector<std::string>{});
  EXPECT_EQ(resume_headers({0, 100, "\"v1\""}), std::vector<std::string>{});
  EXPECT_EQ(resume_headers({40, 100, "\"v1\""}), (std::vector<std::string>{"Range: bytes=40-", "If-Range: \"v1\""}));
  EXPECT_EQ(resume_headers({40, 100, date}), (std::vector<std::string>{"Range: bytes=40-", "If-Range: " + date}));
  EXPECT_EQ(resume_headers({40, 100, ""}), std::vector<std::string>{});
  EXPECT_TRUE(can_resume({40, 100, "\"v1\""}));
  EXPECT_FALSE(can_resume({40, 100, ""}));
  EXPECT_FALSE(can_resume({0, 100, "\"v1\""}));
}

TEST(ValidatorOf, PrefersAStrongETagToLastModified) {
  const std::string date = "Wed, 21 Oct 2026 07:28:00 GMT";
  EXPECT_EQ(validator_of(head(200, 1, {{"ETag", "\"abc\""}, {"Last-Modified", date}})), "\"abc\"");
  EXPECT_EQ(validator_of(head(200, 1, {{"ETag", "W/\"abc\""}, {"Last-Modified", date}})), date);
  EXPECT_EQ(validator_of(head(200, 1, {{"etag", "W/\"abc\""}})), "");
  EXPECT_EQ(validator_of(head(200, 1)), "");
  EXPECT_EQ(validator_of(head(200, 1, {{"ETag", "\"a\rX-Injected: 1\""}})), "") << "a control character";
}

TEST(JudgeHead, FollowsRangeRulesAndRefusesWhatDoesNotFit) {
  const std::string date = "Wed, 21 Oct 2026 07:28:00 GMT";
  const ResumePoint fresh{0, std::nullopt, ""};
  const ResumePoint part_way{40, 100, "\"v1\""};
  const ResumePoint by_date{40, 100, date};
  const ResumePoint whole{100, 100, "\"v1\""};
  struct Case {
    std::string name;
    ResumePoint point;
    platform::ResponseHead head;
    Action action;
    std::uint64_t total = 0;
    std::string error;
  };
  const Case cases[] = {
      {"200 from byte 0", fresh, head(200, 100, {{"ETag", "\"v1\""}}), Action::Start, 100},
      {"200 without a length", fresh, head(200, std::nullopt), Action::Fail, 0, "无法获取文件大小"},
      {"empty 200", fresh, head(200, 0), Action::Fail, 0, "下载请求失败: 200 OK (响应为空)"},
      {"204", fresh, head(204, 0), Action::Fail, 0, "下载请求失败: 204 No Content (响应为空)"},
      {"404", fresh, head(404, 10), Action::Fail, 0, "下载请求失败: 404 Not Found"},
      {"403", part_way, head(403, 10), Action::Fail, 0, "下载请求失败: 403 Forbidden"},
      {"408", fresh, head(408, 0), Action::Retry, 0, "下载请求失败: 408 Request Timeout"},
      {"429", fresh, head(429, 0), Action::Retry, 0, "下载请求失败: 429 Too Many Requests"},
      {"500", part_way, head(500, 0), Action::Retry, 0, "下载请求失败: 500 Internal Server Error"},
      {"302 not followed", fresh, head(302, 0), Action::Fail, 0, "下载请求失败: 302 Found"},
      {"206 continues", part_way, head(206, 60, {{"Content-Range", "bytes 40-99/100"}, {"ETag", "\"v1\""}}),
       Action::Append, 100},
      {"206 by date", by_date, head(206, 60, {{"Content-Range", "bytes 40-99/100"}, {"Last-Modified", date}}),
       Action::Append, 100},
      {"206 without validators", part_way, head(206, 60, {{"Content-Range", "bytes 40-99/100"}}), Action::Append, 100},
      {"206 for a shorter range", part_way, head(206, 10, {{"Content-Range", "bytes 40-49/100"}}), Action::Append, 100},
      {"206 from another byte", part_way, head(206, 70, {{"Content-Range", "bytes 30-99/100"}}), Action::RetryFromStart,
       0, "下载续传失败: Content-Range 不符 (bytes 30-99/100)"},
      {"206 with another total", part_way, head(206, 60, {{"Content-Range", "bytes 40-99/120"}}),
       Action::RetryFromStart, 0, "下载续传失败: Content-Range 不符 (bytes 40-99/120)"},
      {"206 with an unknown total", part_way, head(206, 60, {{"Content-Range", "bytes 40-99/*"}}),
       Action::RetryFromStart, 0, "下载续传失败: Content-Range 不符 (bytes 40-99/*)"},
      {"206 whose length disagrees", part_way, head(206, 61, {{"Content-Range", "bytes 40-99/100"}}),
       Action::RetryFromStart, 0, "下载续传失败: Content-Range 不符 (bytes 40-99/100)"},
      {"206 without Content-Range", part_way, head(206, 60), Action::RetryFromStart, 0,
       "下载续传失败: Content-Range 不符 ()"},
      {"206 of a changed file", part_way, head(206, 60, {{"Content-Range", "bytes 40-99/100"}, {"ETag", "\"v2\""}}),
       Action::RetryFromStart, 0, "下载续传失败: 服务器上的文件已更改"},
      {"206 with a weak ETag", part_way, head(206, 60, {{"Content-Range", "bytes 40-99/100"}, {"ETag", "W/\"v1\""}}),
       Action::RetryFromStart, 0, "下载续传失败: 服务器上的文件已更改"},
      {"206 to a point without a validator", ResumePoint{40, 100, ""},
       head(206, 60, {{"Content-Range", "bytes 40-99/100"}, {"ETag", "W/\"v1\""}}), Action::RetryFromStart, 0,
       "下载续传失败: 服务器上的文件已更改"},
      {"206 of a file changed by date", by_date,
       head(206, 60, {{"Content-Range", "bytes 40-99/100"}, {"Last-Modified", "Thu, 22 Oct 2026 07:28:00 GMT"}}),
       Action::RetryFromStart, 0, "下载续传失败: 服务器上的文件已更改"},
      {"200 to a Range starts again", part_way, head(200, 100, {{"ETag", "\"v2\""}}), Action::Start, 100},
      {"416 with the whole file", whole, head(416, 0, {{"Content-Range", "bytes */100"}}), Action::Complete, 100},
      {"416 without Content-Range, whole file", whole, head(416, 0), Action::Complete, 100},
      {"416 for another total", whole, head(416, 0, {{"Content-Range", "bytes */90"}}), Action::RetryFromStart, 0,
       "下载请求失败: 416 Range Not Satisfiable"},
      {"416 part-way", part_way, head(416, 0, {{"Content-Range", "bytes */100"}}), Action::RetryFromStart, 0,
       "下载请求失败: 416 Range Not Satisfiable"},
      {"416 to a request from byte 0", fresh, head(416, 0), Action::Fail, 0, "下载请求失败: 416 Range Not Satisfiable"},
  };
  for (const Case& c : cases) {
    const HeadVerdict verdict = judge_head(c.point, c.head);
    EXPECT_EQ(verdict.action, c.action) << "case: " << c.name << ": " << verdict.error;
    if (c.action == Action::Start || c.action == Action::Append || c.action == Action::Complete) {
      EXPECT_EQ(verdict.total, c.total) << "case: " << c.name;
    } else {
      EXPECT_EQ(verdict.error, c.error) << "case: " << c.name;
    }
  }
  EXPECT_EQ(judge_head(fresh, head(200, 100, {{"ETag", "\"v9\""}})).validator, "\"v9\"");
  EXPECT_EQ(judge_head(part_way, head(206, 60, {{"Content-Range", "bytes 40-99/100"}})).validator, "\"v1\"");
}

}  // namespace
}  // namespace vantel::install
