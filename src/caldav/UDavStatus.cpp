/*
 * Builds the outcome of a failed CalDAV request: a TDavStatus carrying the failure kind, the HTTP
 * code and a Japanese message for the user. FailureText picks one message per failure kind, with
 * the host inserted. DavFailure fills the status from that text and appends any detail.
 * FailureOfHttpStatus stands apart and maps a raw HTTP code to a failure kind, which a caller can
 * then pass to DavFailure.
 */
#include "caldav/UDavStatus.h"

namespace {

// None gives an empty text; every other kind names the host in %1. httpStatus appears only for
// ServerError, and for Other when it is positive.
QString FailureText(EDavFailure failure, int httpStatus, const QString& host)
{
    switch (failure) {
    case EDavFailure::None: return {};
    case EDavFailure::HostNotFound:
        return QStringLiteral(
                   "サーバーのアドレス「%1」が見つかりません。アドレスの綴りとネットワークへの接続を確かめてください。")
            .arg(host);
    case EDavFailure::ConnectionFailed:
        return QStringLiteral(
                   "サーバー「%"
                   "1」に接続できません。サーバーが動いているか、アドレスのポート番号が正しいかを確かめてください。")
            .arg(host);
    case EDavFailure::Timeout:
        return QStringLiteral("サーバー「%1」から時間内に応答がありません。しばらくしてからもう一度試してください。")
            .arg(host);
    case EDavFailure::CertificateNotTrusted:
        return QStringLiteral(
                   "サーバー「%1」の証明書は信頼されていないため、接続しませんでした。"
                   "このまま接続すると通信を盗み見られるおそれがあります。"
                   "自分で用意したサーバーの証明書であることを確かめたときだけ、その証明書を信頼してください。")
            .arg(host);
    case EDavFailure::Unauthorized:
        return QStringLiteral("サーバー「%1」にログインできません。ユーザー名またはパスワードが違います。").arg(host);
    case EDavFailure::Forbidden:
        return QStringLiteral("サーバー「%1」がこの操作を許可しませんでした（403）。").arg(host);
    case EDavFailure::NotFound:
        return QStringLiteral(
                   "カレンダーがサーバー「%1」に見つかりません（404）。カレンダーのアドレスを確かめてください。")
            .arg(host);
    case EDavFailure::PreconditionFailed:
        return QStringLiteral("項目はこの端末が読んだ後にサーバー「%1」で変更されています（412）。").arg(host);
    case EDavFailure::InsufficientStorage:
        return QStringLiteral("サーバー「%1」の保存容量が足りません（507）。サーバーの空きを増やしてください。")
            .arg(host);
    case EDavFailure::ServerError:
        // The chained arg calls fill %1 with the host first and %2 with the code second, so host h
        // with 503 reads 「h」…（503）.
        return QStringLiteral("サーバー「%1」で障害が起きました（%2）。しばらくしてからもう一度試してください。")
            .arg(host)
            .arg(httpStatus);
    case EDavFailure::MalformedResponse:
        return QStringLiteral("サーバー「%1」の応答を読み取れません。CalDAV の形式になっていません。").arg(host);
    case EDavFailure::NotCalDav:
        return QStringLiteral("「%1」には CalDAV のサーバーが見つかりません。サーバーのアドレスを確かめてください。")
            .arg(host);
    case EDavFailure::Other:
        // Other with no HTTP answer (httpStatus 0) falls back to the plain communication-failure
        // text.
        if (httpStatus > 0)
            return QStringLiteral("サーバー「%1」が要求を受け付けませんでした（%2）。").arg(host).arg(httpStatus);
        return QStringLiteral("サーバー「%1」との通信に失敗しました。").arg(host);
    }
    // Reached only for a value outside the enum's listed cases.
    return {};
}

} // namespace

TDavStatus DavFailure(EDavFailure failure, int httpStatus, const QString& host, const QString& detail)
{
    TDavStatus status;
    status.Failure = failure;
    status.HttpStatus = httpStatus;
    status.Message = FailureText(failure, httpStatus, host);
    // Detail is appended only to a failure, so a None status keeps its empty Message even when
    // detail is passed.
    if (!detail.isEmpty() && failure != EDavFailure::None) status.Message += u'\n' + detail;
    return status;
}

EDavFailure FailureOfHttpStatus(int httpStatus)
{
    // Every 2xx is success, the 207 multistatus included.
    if (httpStatus >= 200 && httpStatus <= 299) return EDavFailure::None;
    switch (httpStatus) {
    case 401: return EDavFailure::Unauthorized;
    case 403: return EDavFailure::Forbidden;
    case 404: return EDavFailure::NotFound;
    // 410 Gone is reported the same as 404.
    case 410: return EDavFailure::NotFound;
    case 412: return EDavFailure::PreconditionFailed;
    case 507: return EDavFailure::InsufficientStorage;
    default: break;
    }
    // Any 5xx other than 507 is a ServerError (503 gives ServerError). Everything else, such as
    // 1xx, 3xx or 400, becomes Other.
    if (httpStatus >= 500 && httpStatus <= 599) return EDavFailure::ServerError;
    return EDavFailure::Other;
}
