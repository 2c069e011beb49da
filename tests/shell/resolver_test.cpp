/*
 * Checks that a call gets exactly one reply, delivered on the main loop whichever thread answered
 * it. A Recorder hands out resolvers whose callback stores the reply and the thread it came on.
 * The tests answer from worker threads, then run the default main context by hand until the
 * replies are in. They also cover a resolver dropped unanswered, text that is not valid UTF-8, and
 * the error kind that travels with a failure.
 */
#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "shell/call.h"

namespace tansel::shell {
namespace {

// Finishes calls the way the scheme does: on the main loop, recording each reply and the thread
// it arrived on.
struct Recorder {
  // Filled by the callback on the thread that runs the main loop, which is the test's own, so no
  // lock is needed.
  std::vector<Reply> replies;
  std::vector<std::thread::id> threads;

  // The callback captures `this`, so the Recorder must stay in place and outlive its resolvers and
  // any reply still queued.
  Resolver resolver() {
    return Resolver([this](Reply reply) {
      replies.push_back(std::move(reply));
      threads.push_back(std::this_thread::get_id());
    });
  }

  // Runs the main loop until `count` replies arrived, then drains anything else already queued.
  void run_until(std::size_t count) {
    while (replies.size() < count) g_main_context_iteration(nullptr, TRUE);
    // Without this a second reply to the same call would stay in the queue and go unnoticed. The
    // wait above blocks without a time limit, so a reply that never comes shows as a hang.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }
};

TEST(Resolver, AnswersFromAnyThreadArriveOnTheMainLoop) {
  Recorder recorder;
  const auto main = std::this_thread::get_id();
  {
    Resolver json = recorder.resolver();
    Resolver raw = recorder.resolver();
    Resolver failed = recorder.resolver();
    // Each thread is joined before the next one starts, which fixes the order of the queued
    // replies that the indexes below depend on.
    std::thread([json] { json.json({{"id", "b1"}, {"n", 2}}); }).join();
    std::thread([raw] { raw.bytes(Bytes{0, 255, 0, 10}); }).join();
    std::thread([failed] { failed.fail(AppError::unknown_book("abc")); }).join();
    EXPECT_TRUE(recorder.replies.empty()) << "nothing finishes before the main loop runs";
  }
  recorder.run_until(3);
  ASSERT_EQ(recorder.replies.size(), 3u);
  EXPECT_EQ(recorder.replies[0].kind, Reply::Kind::Json);
  EXPECT_EQ(recorder.replies[0].body, R"({"id":"b1","n":2})");
  EXPECT_EQ(recorder.replies[1].kind, Reply::Kind::Raw);
  // The length is given because the body starts with a NUL; 255 and 10 are \xff and \n.
  EXPECT_EQ(recorder.replies[1].body, std::string("\0\xff\0\n", 4));
  EXPECT_EQ(recorder.replies[2].kind, Reply::Kind::Failure);
  EXPECT_EQ(recorder.replies[2].body, "no book abc in the library");
  for (const auto& thread : recorder.threads) EXPECT_EQ(thread, main);
}

TEST(Resolver, ACallIsAnsweredOnceWhenSeveralThreadsRace) {
  Recorder recorder;
  {
    Resolver resolver = recorder.resolver();
    std::vector<std::thread> racers;
    for (int i = 0; i < 8; ++i) {
      // Each thread holds its own copy of the resolver, yet the copies share one call. Either kind
      // of answer may win, so the test checks the number of replies and not their content.
      racers.emplace_back([resolver, i] {
        if (i % 2 == 0) {
          resolver.json(i);
        } else {
          resolver.fail(AppError::bad_request("late"));
        }
      });
    }
    for (auto& racer : racers) racer.join();
    EXPECT_TRUE(resolver.answered());
  }
  // Also drains the queue, so a count of 1 means the other seven answers led to no reply.
  recorder.run_until(1);
  EXPECT_EQ(recorder.replies.size(), 1u);
}

TEST(Resolver, ACallDroppedWithoutAnswerFails) {
  Recorder recorder;
  // The closure is the resolver's sole holder, so when it is gone nobody is left to answer and the
  // failure is sent in their place.
  std::thread([resolver = recorder.resolver()] { (void)resolver; }).join();
  recorder.run_until(1);
  ASSERT_EQ(recorder.replies.size(), 1u);
  EXPECT_EQ(recorder.replies[0].kind, Reply::Kind::Failure);
  EXPECT_EQ(recorder.replies[0].body, "the command ended without an answer");
}

TEST(Resolver, TextThatIsNotUnicodeStillAnswers) {
  Recorder recorder;
  // The byte e9 alone is not valid UTF-8. It is replaced by U+FFFD, ef bf bd in the expected body,
  // so the call is answered and not lost to an encoding error.
  recorder.resolver().json(std::string("caf\xe9"));
  recorder.run_until(1);
  EXPECT_EQ(recorder.replies[0].kind, Reply::Kind::Json);
  EXPECT_EQ(recorder.replies[0].body, "\"caf\xef\xbf\xbd\"");
}

// A failure carries its kind beside its display text; the shell's own refusals carry theirs.
TEST(Resolver, AFailureCarriesItsKind) {
  const struct {
    AppError error;
    const char* kind;
  } errors[] = {
      {AppError::io("gone"), "io"},
      {AppError::zip("torn"), "zip"},
      {AppError::json("bad"), "json"},
      {AppError::not_a_book("x"), "notABook"},
      {AppError::too_new(2, 1), "tooNew"},
      {AppError::unknown_book("abc"), "unknownBook"},
      {AppError::carry_failed("x"), "carryFailed"},
      {AppError::bad_request("message too short"), "badRequest"},
      {AppError::export_failed("x"), "export"},
      {AppError::capture("x"), "capture"},
      {AppError::import_refused(ImportErrorKind::TooLarge), "import"},
  };
  Recorder recorder;
  // Every error gets a resolver of its own, all from this thread, so the replies arrive in the
  // order of the table and share its indexes.
  for (const auto& e : errors) recorder.resolver().fail(e.error);
  recorder.run_until(std::size(errors));
  for (std::size_t i = 0; i < std::size(errors); ++i) {
    EXPECT_EQ(recorder.replies[i].body, errors[i].error.display());
    EXPECT_EQ(reply_error_kind(recorder.replies[i]), errors[i].kind);
  }
  // These replies are built directly, without an AppError, so the kind follows from Reply::Kind:
  // successes have an empty one, and a bare failure counts as "shell".
  const struct {
    Reply reply;
    const char* kind;
  } refusals[] = {
      {Reply(Reply::Kind::Json, "null"), ""},
      {Reply(Reply::Kind::Raw, ""), ""},
      {Reply(Reply::Kind::NotFound, "unknown command nope"), "unknownCommand"},
      {Reply(Reply::Kind::Refused, "the command process_exit is not allowed"), "notAllowed"},
      {Reply(Reply::Kind::BadCall, "command book_open missing required key id"), "invalidArgs"},
      {Reply(Reply::Kind::Failure, "the window is gone"), "shell"},
  };
  for (const auto& r : refusals) EXPECT_EQ(reply_error_kind(r.reply), r.kind) << r.reply.body;
}

}  // namespace
}  // namespace tansel::shell
