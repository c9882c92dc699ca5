// Problem: libcurl brings some thirty libraries with it (TLS, Kerberos, LDAP,
// ssh), several megabytes resident and part of every start, while most runs
// name no collector. Approach: the game is not linked to libcurl; the native
// delivery opens it by name when a collector is named and looks up the ten
// functions it calls. The curl headers give the types and option numbers
// only. The library stays mapped once opened (RTLD_NODELETE): its TLS
// libraries register exit handlers and must not be unmapped under them.
#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/publisher/analytics_delivery.h"

namespace Quillfen::SorbSDK::Analytics {

namespace {

/// An opened libcurl and the functions the delivery calls; curl's global
/// state is set up while it lives.
class CurlLibrary {
 public:
  /// The library, or null with `problem` naming what failed.
  static std::shared_ptr<const CurlLibrary> Open(const std::string& name, std::string& problem) {
    void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) {
      const char* why = dlerror();
      problem = name + " cannot be loaded (" + (why ? why : "no reason given") + ")";
      return nullptr;
    }
    std::shared_ptr<CurlLibrary> library(new CurlLibrary(handle));
    const char* missing = library->Resolve();
    if (missing) {
      problem = name + " has no function " + missing + "; is it libcurl?";
      return nullptr;
    }
    if (library->globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
      problem = name + " could not start (curl_global_init failed)";
      return nullptr;
    }
    library->started_ = true;
    return library;
  }

  ~CurlLibrary() {
    if (started_) globalCleanup();
    dlclose(handle_);
  }
  CurlLibrary(const CurlLibrary&) = delete;
  CurlLibrary& operator=(const CurlLibrary&) = delete;

  decltype(&curl_global_init) globalInit = nullptr;
  decltype(&curl_global_cleanup) globalCleanup = nullptr;
  decltype(&curl_easy_init) easyInit = nullptr;
  decltype(&curl_easy_setopt) easySetopt = nullptr;
  decltype(&curl_easy_perform) easyPerform = nullptr;
  decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
  decltype(&curl_easy_strerror) easyStrerror = nullptr;
  decltype(&curl_easy_cleanup) easyCleanup = nullptr;
  decltype(&curl_slist_append) slistAppend = nullptr;
  decltype(&curl_slist_free_all) slistFreeAll = nullptr;

 private:
  explicit CurlLibrary(void* handle) : handle_(handle) {}

  /// The first function the library lacks, or null when it has them all.
  const char* Resolve() {
    const char* missing = nullptr;
    const auto find = [&](auto& function, const char* symbol) {
      function =
          reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle_, symbol));
      if (!function && !missing) missing = symbol;
    };
    find(globalInit, "curl_global_init");
    find(globalCleanup, "curl_global_cleanup");
    find(easyInit, "curl_easy_init");
    find(easySetopt, "curl_easy_setopt");
    find(easyPerform, "curl_easy_perform");
    find(easyGetinfo, "curl_easy_getinfo");
    find(easyStrerror, "curl_easy_strerror");
    find(easyCleanup, "curl_easy_cleanup");
    find(slistAppend, "curl_slist_append");
    find(slistFreeAll, "curl_slist_free_all");
    return missing;
  }

  void* handle_;
  bool started_ = false;  // curl_global_init succeeded
};

size_t Discard(char*, size_t size, size_t count, void*) {
  return size * count;
}

}  // namespace

PostBatch LoadCurlPostBatch(const std::string& library, double timeoutSeconds,
                            std::string& problem) {
  std::shared_ptr<const CurlLibrary> curl = CurlLibrary::Open(library, problem);
  if (!curl) return nullptr;
  const long timeoutMs = static_cast<long>(timeoutSeconds * 1000);
  return [curl, timeoutMs](const std::string& url, const std::string& body,
                           std::string& error) -> int {
    const CurlLibrary& lib = *curl;
    CURL* request = lib.easyInit();
    if (!request) {
      error = "libcurl could not start a request";
      return 0;
    }
    curl_slist* headers = lib.slistAppend(nullptr, "Content-Type: application/json");
    lib.easySetopt(request, CURLOPT_URL, url.c_str());
    lib.easySetopt(request, CURLOPT_PROTOCOLS_STR, "http,https");
    lib.easySetopt(request, CURLOPT_HTTPHEADER, headers);
    lib.easySetopt(request, CURLOPT_POSTFIELDS, body.data());
    lib.easySetopt(request, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    lib.easySetopt(request, CURLOPT_NOSIGNAL, 1L);
    lib.easySetopt(request, CURLOPT_TIMEOUT_MS, timeoutMs);
    lib.easySetopt(request, CURLOPT_CONNECTTIMEOUT_MS, std::min(timeoutMs, 2000L));
    lib.easySetopt(request, CURLOPT_WRITEFUNCTION, Discard);
    const CURLcode code = lib.easyPerform(request);
    long status = 0;
    if (code == CURLE_OK) {
      lib.easyGetinfo(request, CURLINFO_RESPONSE_CODE, &status);
    } else {
      error = lib.easyStrerror(code);
    }
    lib.slistFreeAll(headers);
    lib.easyCleanup(request);
    return static_cast<int>(status);
  };
}

std::unique_ptr<EventSink> MakeCurlDelivery(const CollectorSettings& settings,
                                            const std::string& library) {
  std::string problem;
  PostBatch post = LoadCurlPostBatch(library, settings.requestTimeoutSeconds, problem);
  if (post) return MakeThreadedDelivery(settings, std::move(post));
  const std::string kept =
      settings.queueFile
          ? "the events stay queued in " + settings.queueFile->string() + " for a later run"
          : std::string("the events are not kept (the queue is in memory only)");
  return MakeThreadedDelivery(
      settings, nullptr,
      "analytics: cannot send to " + settings.url + ": " + problem + "; " + kept);
}

std::unique_ptr<EventSink> MakeCollectorDelivery(const CollectorSettings& settings) {
  return MakeCurlDelivery(settings, kCurlLibrary);
}

}  // namespace Quillfen::SorbSDK::Analytics
