// Problem: an open address that must take thousands of batches a second,
// count each event once, and never answer before the data is safe.
// Approach: cpp-httplib's thread pool reads and checks bodies in parallel;
// the store's writes are serialised by one lock (SQLite has one writer
// anyway), and the reply is built only after Insert has committed.
#include "collect/collector.h"

#include "collect/funnel_report.h"

#include <httplib.h>
#include <zlib.h>

#include <algorithm>
#include <iostream>
#include <nlohmann/json.hpp>
#include <random>

namespace collect {

namespace {

// The replace handler swaps bytes that are not valid UTF-8 for U+FFFD. With the default handler
// dump would throw on them, and the message may carry text from the store.
std::string ErrorJson(const std::string& message) {
  return nlohmann::json{{"error", message}}.dump(-1, ' ', false,
                                                 nlohmann::json::error_handler_t::replace) +
         "\n";
}

/// Text from a request as a log line may hold it: printable ASCII, at most 80.
std::string Printable(const std::string& text) {
  std::string shown;
  for (char c : text.substr(0, 80)) shown += (c >= 0x20 && c < 0x7f) ? c : '?';
  return shown;
}

bool SameSecret(const std::string& given, const std::string& expected) {
  // Time independent of where the two differ.
  unsigned char difference = given.size() == expected.size() ? 0 : 1;
  // The index wraps so that a longer `given` stays inside `expected`. The wrap alone would let
  // "abab" match "ab"; the size comparison above has already marked that as different. An empty
  // `expected` is refused by the last test.
  for (size_t i = 0; i < given.size(); ++i)
    difference |=
        static_cast<unsigned char>(given[i] ^ expected[i % std::max<size_t>(expected.size(), 1)]);
  return difference == 0 && !expected.empty();
}

}  // namespace

// Each 32-bit word gives eight hex digits, lowest four bits first, and four words make the 32
// digits.
std::string MakeToken() {
  std::random_device device;
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string token;
  for (int i = 0; i < 4; ++i) {
    uint32_t word = device();
    for (int j = 0; j < 8; ++j, word >>= 4) token += kDigits[word & 15];
  }
  return token;
}

// Unpacks in pieces of at most 16384 bytes and tests the limit after each, so `out` passes the
// limit by at most one piece before the loop stops. That bounds the memory a small, highly packed
// body can claim. On false, `out` may hold part of the data.
bool Gunzip(const std::string& packed, size_t limit, std::string& out, bool& tooLarge) {
  tooLarge = false;
  out.clear();
  z_stream stream{};
  // Adding 16 to the window bits makes zlib expect a gzip header and trailer and refuse a bare
  // zlib stream.
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return false;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  stream.avail_in = static_cast<uInt>(packed.size());
  char buffer[16384];
  int status = Z_OK;
  while (status == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    status = inflate(&stream, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) break;
    out.append(buffer, sizeof buffer - stream.avail_out);
    if (out.size() > limit) {
      tooLarge = true;
      break;
    }
    // A full buffer with no input left is a different case: zlib may still hold output, so the
    // loop goes round again.
    if (status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) break;  // truncated
  }
  inflateEnd(&stream);
  // The stream can end in the same piece that passes the limit, so Z_STREAM_END alone is not
  // enough for success.
  return status == Z_STREAM_END && !tooLarge;
}

// The order of the members matters. limiter_ is built from options_, so options_ must be declared
// before it, and Route needs server_ in place. server_ is declared last and so destroyed first,
// while the store and the mutexes its handlers use still exist.
Collector::Collector(std::unique_ptr<Store> store, CollectorOptions options)
    : store_(std::move(store)),
      options_(std::move(options)),
      limiter_(options_.rate),
      server_(std::make_unique<httplib::Server>()) {
  Route();
}

// Defined here because the header only declares httplib::Server, and unique_ptr needs the whole
// type to delete it.
Collector::~Collector() = default;

// Handlers log from several worker threads. The lock keeps lines whole and means options_.log is
// called by one thread at a time.
void Collector::Log(const std::string& line) {
  std::lock_guard lock(logMutex_);
  if (options_.log) {
    options_.log(line);
  } else {
    std::cerr << "lashline-collect: " << line << "\n" << std::flush;
  }
}

// Must succeed before Listen. The caller gets the real port back, which for port 0 is the one the
// system chose.
int Collector::Bind(const std::string& host, int port) {
  if (port == 0) return server_->bind_to_any_port(host);
  return server_->bind_to_port(host, port) ? port : -1;
}

bool Collector::Listen() {
  return server_->listen_after_bind();
}

void Collector::Stop() {
  server_->stop();
}

// Runs once, from the constructor, so the handlers are in place before Listen. They run on the
// server's worker threads, which is why each use of the store takes storeMutex_.
void Collector::Route() {
  httplib::Server& server = *server_;
  // A slow or silent client holds a worker at most this long.
  server.set_read_timeout(5, 0);
  server.set_write_timeout(5, 0);
  server.set_keep_alive_timeout(5);
  server.set_tcp_nodelay(true);  // a reply is one small write; do not hold it back
  server.set_payload_max_length(options_.maxBodyBytes);
  server.set_exception_handler(
      [this](const httplib::Request& req, httplib::Response& res, const std::exception_ptr&) {
        Log("500 " + req.method + " " + Printable(req.path) + ": unexpected failure");
        res.status = 500;
        res.set_content(ErrorJson("internal error"), "application/json");
      });

  // The handlers below hold this lambda by value, because they outlive the call to Route. It only
  // fills in the response; the calling handler must still return.
  auto refuse = [this](const httplib::Request& req, httplib::Response& res, int status,
                       const std::string& why) {
    res.status = status;
    res.set_content(ErrorJson(why), "application/json");
    Log(std::to_string(status) + " " + req.method + " " + Printable(req.path) + " from " +
        req.remote_addr + ": " + why);
  };

  // Answers the preflight a browser sends before a cross-origin POST with a Content-Encoding
  // header. It may keep the answer for 86400 seconds, one day.
  server.Options(R"(/events/[^/]+)", [](const httplib::Request&, httplib::Response& res) {
    res.set_header("Access-Control-Allow-Origin", "*");
    res.set_header("Access-Control-Allow-Methods", "POST");
    res.set_header("Access-Control-Allow-Headers", "Content-Type, Content-Encoding");
    res.set_header("Access-Control-Max-Age", "86400");
    res.status = 204;
  });

  // The checks run from cheap to costly: size, key, encoding, unpacking, parsing, rate, store. The
  // rate check has to follow parsing, since the install is known only from the body.
  server.Post(R"(/events/([^/]+))", [this, refuse](const httplib::Request& req,
                                                   httplib::Response& res,
                                                   const httplib::ContentReader& reader) {
    // Set before the first check so that a page from another origin can read the refusals too.
    res.set_header("Access-Control-Allow-Origin", "*");
    const size_t cap = options_.maxBodyBytes;
    std::string body;
    bool overCap = false;
    // Returning false stops the reading, which makes `read` false as well. overCap must therefore
    // be tested before `read`, or a body that is too large would be answered with 400 instead of
    // 413.
    const bool read = reader([&](const char* data, size_t length) {
      if (body.size() + length > cap) {
        overCap = true;
        return false;
      }
      body.append(data, length);
      return true;
    });
    // The server's own payload limit may end the read before the lambda sees a byte. Looking at
    // the declared length keeps the answer a 413 in that case. Digits are checked first because
    // stoull throws on other text, and more than 18 of them are not converted, as they might
    // overflow.
    const std::string declared = req.get_header_value("Content-Length");
    const bool declaredOverCap = !declared.empty() &&
                                 std::all_of(declared.begin(), declared.end(),
                                             [](char c) { return c >= '0' && c <= '9'; }) &&
                                 (declared.size() > 18 || std::stoull(declared) > cap);
    if (overCap || declaredOverCap)
      return refuse(req, res, 413, "the body is larger than " + std::to_string(cap) + " bytes");
    if (!read) return refuse(req, res, 400, "the body could not be read whole");
    if (req.matches.size() < 2 || req.matches[1].str() != options_.gameKey)
      return refuse(req, res, 403, "this collector takes the events of another game");
    const std::string encoding = req.get_header_value("Content-Encoding");
    if (!encoding.empty() && encoding != "gzip" && encoding != "identity")
      return refuse(req, res, 415, "Content-Encoding must be gzip or none");
    // A body marked gzip that does not begin with the gzip bytes 1f 8b goes to the parser as it
    // is, which covers one that was unpacked before it reached this handler.
    if (encoding == "gzip" && body.size() >= 2 && static_cast<unsigned char>(body[0]) == 0x1f &&
        static_cast<unsigned char>(body[1]) == 0x8b) {
      std::string unpacked;
      bool tooLarge = false;
      if (!Gunzip(body, cap, unpacked, tooLarge))
        return tooLarge
                   ? refuse(req, res, 413,
                            "the unpacked body is larger than " + std::to_string(cap) + " bytes")
                   : refuse(req, res, 400, "the body is not valid gzip");
      body = std::move(unpacked);
    }
    std::vector<LevelEvent> events;
    if (std::string problem = ParseBatch(body, events); !problem.empty())
      return refuse(req, res, 400, problem);
    // ParseBatch has made sure there is at least one event and that they share one install, so
    // front() stands for the whole batch. The limiter is asked for the number of events, not for
    // one request.
    if (!limiter_.Take(events.front().install, events.size())) {
      res.set_header("Retry-After", "1");
      return refuse(req, res, 429, "install " + events.front().install + " is over its rate");
    }
    InsertResult result;
    // The lock ends with the try block, so on a failure it is released before refuse writes its
    // log line.
    try {
      std::lock_guard lock(storeMutex_);
      result = store_->Insert(events);
    } catch (const StoreError& e) {
      return refuse(req, res, 503, std::string("the store failed: ") + e.what());
    }
    res.set_content(
        nlohmann::json{{"accepted", result.accepted}, {"duplicates", result.duplicates}}.dump() +
            "\n",
        "application/json");
  });

  // Writes the 401 itself when it returns false, so the caller only has to return. An empty report
  // token matches nothing, because SameSecret refuses an empty expected value.
  auto authorised = [this, refuse](const httplib::Request& req, httplib::Response& res) {
    const std::string header = req.get_header_value("Authorization");
    const std::string prefix = "Bearer ";
    if (header.rfind(prefix, 0) == 0 &&
        SameSecret(header.substr(prefix.size()), options_.reportToken))
      return true;
    res.set_header("WWW-Authenticate", "Bearer");
    refuse(req, res, 401, "the report needs Authorization: Bearer <report token>");
    return false;
  };
  auto funnel = [this, refuse](const httplib::Request& req, httplib::Response& res,
                               std::vector<FunnelRow>& rows) {
    try {
      std::lock_guard lock(storeMutex_);
      rows = store_->Funnel();
      return true;
    } catch (const StoreError& e) {
      refuse(req, res, 503, std::string("the store failed: ") + e.what());
      return false;
    }
  };
  server.Get("/report.json",
             [authorised, funnel](const httplib::Request& req, httplib::Response& res) {
               std::vector<FunnelRow> rows;
               // The order matters: without the token the request ends before it takes the store
               // lock or runs the query.
               if (!authorised(req, res) || !funnel(req, res, rows)) return;
               res.set_header("Cache-Control", "no-store");
               res.set_content(FunnelJson(rows), "application/json");
             });
  server.Get("/report", [authorised, funnel](const httplib::Request& req, httplib::Response& res) {
    std::vector<FunnelRow> rows;
    if (!authorised(req, res) || !funnel(req, res, rows)) return;
    res.set_header("Cache-Control", "no-store");
    res.set_content(FunnelHtml(rows), "text/html; charset=utf-8");
  });
  // Needs no token. The check waits for storeMutex_ like the other handlers, so a long insert
  // delays the answer; the inner block frees the lock before the reply is built.
  server.Get("/health", [this](const httplib::Request&, httplib::Response& res) {
    bool healthy = false;
    {
      std::lock_guard lock(storeMutex_);
      healthy = store_->Healthy();
    }
    res.status = healthy ? 200 : 503;
    res.set_content(healthy ? "ok\n" : "the store does not answer\n", "text/plain");
  });
}

}  // namespace collect
