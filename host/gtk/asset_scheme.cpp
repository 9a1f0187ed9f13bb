/*
 * Answers a request for an embedded file in three steps. serveAssetRequest records the job on the
 * calling thread, decompress looks the file up on a worker thread, and answer sends the result
 * once the task is back in the caller's main context. The job belongs to the task and passes from
 * one step to the next, so it needs no lock.
 */
#include "gtk/asset_scheme.h"

#include <string>

#include "app/app_context.h"
#include "app/origin.h"

namespace zorvan::host::gtk {
namespace {

struct AssetJob {
    std::shared_ptr<const AssetTable> assets;
    std::string path;
    // Set before the worker starts; when false the table is not consulted and the request ends in
    // 404.
    bool knownHost = false;
    std::optional<ServedAsset> served;
};

void respond(WebKitURISchemeRequest* request, unsigned status, const char* reason,
             const std::string& contentType, GBytes* body) {
    // The stream keeps its own reference to the bytes, so the caller may drop body as soon as this
    // returns.
    GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
    webkit_uri_scheme_response_set_status(response, status, reason);
    webkit_uri_scheme_response_set_content_type(response, contentType.c_str());
    // with explicit headers WebKit reads the type from them, not from the call above
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(headers, "Content-Type", contentType.c_str());
    soup_message_headers_replace(headers, "Cache-Control", "no-cache");
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

void decompress(GTask* task, gpointer, gpointer data, GCancellable*) {
    auto* job = static_cast<AssetJob*>(data);
    // served stays empty for a wrong host or an unknown path, and answer turns both into the same
    // 404.
    if (job->knownHost) job->served = job->assets->serve(job->path);
    g_task_return_boolean(task, TRUE);
}

void answer(GObject*, GAsyncResult* result, gpointer data) {
    auto* request = static_cast<WebKitURISchemeRequest*>(data);
    auto* job = static_cast<AssetJob*>(g_task_get_task_data(G_TASK(result)));
    if (job->served) {
        std::vector<std::uint8_t>* bytes = &job->served->bytes;
        // g_bytes_new copies, so the body does not depend on the job's vector, which goes with the
        // task.
        GBytes* body = g_bytes_new(bytes->data(), bytes->size());
        respond(request, 200, "OK", job->served->contentType, body);
        g_bytes_unref(body);
    } else {
        static constexpr char kMissing[] = "not found";
        // The size leaves out the terminating zero, so nine bytes are sent.
        GBytes* body = g_bytes_new_static(kMissing, sizeof kMissing - 1);
        respond(request, 404, "Not Found", "text/plain; charset=utf-8", body);
        g_bytes_unref(body);
    }
    // Balances the g_object_ref made when the task was created.
    g_object_unref(request);
}

}  // namespace

void serveAssetRequest(WebKitURISchemeRequest* request, std::shared_ptr<const AssetTable> assets) {
    auto* job = new AssetJob;
    job->assets = std::move(assets);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    // An address without a host gives nullopt, which never equals the asset origin.
    job->knownHost = uri != nullptr && originOf(uri) == std::string(kAssetOrigin);
    const char* path = webkit_uri_scheme_request_get_path(request);
    job->path = path ? path : "";

    GTask* task = g_task_new(nullptr, nullptr, &answer, g_object_ref(request));
    // The task frees the job when it is itself destroyed, after answer has run.
    g_task_set_task_data(task, job, [](gpointer data) { delete static_cast<AssetJob*>(data); });
    g_task_run_in_thread(task, &decompress);
    // The running task holds its own reference until answer has been called.
    g_object_unref(task);
}

}  // namespace zorvan::host::gtk
