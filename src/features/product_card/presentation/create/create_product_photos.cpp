// The create sheet's photo list: picking, replacing, removing, choosing the main one and
// reordering, with each file uploaded while the till is online.
#include <algorithm>

#include "core/async/attempt.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "features/product_card/domain/photo_rules.h"
#include "features/product_card/domain/repositories/product_card_repository.h"
#include "features/product_card/presentation/create/create_product_bloc.h"

namespace marvo::product_card {

namespace {

using Photos = std::vector<ProductPhotoEntity>;

// A non-empty list without a main photo gets its first one as main.
void ensureMain(Photos& photos) {
    if (photos.empty() || std::any_of(photos.begin(), photos.end(), [](const auto& p) { return p.isMain; })) return;
    for (std::size_t i = 0; i < photos.size(); ++i) photos[i].isMain = i == 0;
}

ProductPhotoEntity* photoOf(Photos& photos, const QString& id) {
    auto it = std::find_if(photos.begin(), photos.end(), [&](const auto& p) { return p.id == id; });
    return it == photos.end() ? nullptr : &*it;
}

// A fresh file for a photo: waiting for the card's creation offline, uploading now online.
void startOver(ProductPhotoEntity& photo, const QString& path, bool online) {
    photo.localPath = path;
    photo.filename.reset();
    photo.fileUrl.reset();
    photo.status = online ? ProductPhotoStatus::uploading : ProductPhotoStatus::pendingUpload;
}

}  // namespace

void CreateProductBloc::registerPhotoHandlers() {
    on<CreateProductPhotosPicked>([this](CreateProductPhotosPicked e, Emit emit) { return onPhotosPicked(std::move(e), std::move(emit)); });
    on<CreateProductPhotoReplaced>([this](CreateProductPhotoReplaced e, Emit emit) { return onPhotoReplaced(std::move(e), std::move(emit)); });
    on<CreateProductPhotoRemoved>([this](CreateProductPhotoRemoved e) -> QCoro::Task<> {
        auto next = state();
        auto it = std::find_if(next.photos.begin(), next.photos.end(), [&](const auto& p) { return p.id == e.id; });
        if (it == next.photos.end()) co_return;
        const bool wasMain = it->isMain;
        next.photos.erase(it);
        if (wasMain)
            for (std::size_t i = 0; i < next.photos.size(); ++i) next.photos[i].isMain = i == 0;
        emit(next);  // an upload of it still running settles nothing
    });
    on<CreateProductPhotoMainSelected>([this](CreateProductPhotoMainSelected e) -> QCoro::Task<> {
        auto next = state();
        for (auto& photo : next.photos) photo.isMain = photo.id == e.id;
        emit(next);
        co_return;
    });
    on<CreateProductPhotosReordered>([this](CreateProductPhotosReordered e) -> QCoro::Task<> {
        auto next = state();
        const int count = static_cast<int>(next.photos.size());
        if (e.oldIndex < 0 || e.oldIndex >= count) co_return;
        ProductPhotoEntity moved = next.photos[static_cast<std::size_t>(e.oldIndex)];
        next.photos.erase(next.photos.begin() + e.oldIndex);
        const int target = std::clamp(e.newIndex > e.oldIndex ? e.newIndex - 1 : e.newIndex, 0, count - 1);
        next.photos.insert(next.photos.begin() + target, std::move(moved));
        emit(next);
    });
}

QCoro::Task<QStringList> CreateProductBloc::acceptedPhotoFiles(QStringList paths, Emit emit) {
    // Every file decoded at once on the pool (a large picture takes a second or more), the answers
    // taken in the files' order.
    std::vector<QCoro::Task<PhotoFileCheck>> checks;
    checks.reserve(static_cast<std::size_t>(paths.size()));
    for (const QString& path : paths) checks.push_back(checkPhotoFileApart(path));
    QStringList accepted;
    QStringList wrongKind, tooLarge;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const PhotoFileCheck checked = co_await emit.guard(std::move(checks[static_cast<std::size_t>(i)]));
        const QString& path = paths[i];
        switch (checked) {
        case PhotoFileCheck::accepted: accepted << path; break;
        case PhotoFileCheck::tooLarge: tooLarge << photoFileName(path); break;
        case PhotoFileCheck::unreadable:
        case PhotoFileCheck::notAnImage: wrongKind << photoFileName(path); break;
        }
    }
    const auto tell = [&emit](const char* key, const QStringList& names) {
        if (!names.isEmpty())
            emit.effect(ProductRefusedEffect{Localization::text(QString::fromLatin1(key), {{QStringLiteral("files"), names.join(QStringLiteral(", "))}})});
    };
    tell("PHOTO_REFUSED_KIND", wrongKind);
    tell("PHOTO_REFUSED_SIZE", tooLarge);
    co_return accepted;
}

QCoro::Task<> CreateProductBloc::onPhotosPicked(CreateProductPhotosPicked event, Emit emit) {
    auto checking = acceptedPhotoFiles(event.paths, emit);
    QStringList paths = co_await std::move(checking);
    if (paths.isEmpty()) co_return;
    std::stable_sort(paths.begin(), paths.end(),
                     [](const QString& a, const QString& b) { return photoFileName(a).toLower() < photoFileName(b).toLower(); });
    const bool online = _repository->checkInternetConnection();
    auto next = emit.state();
    std::vector<std::pair<QString, QString>> toUpload;
    for (const QString& path : paths) {
        ProductPhotoEntity photo;
        photo.id = QStringLiteral("photo_") + QString::number(_nextPhotoNumber++);
        startOver(photo, path, online);
        toUpload.emplace_back(photo.id, path);
        next.photos.push_back(std::move(photo));
    }
    ensureMain(next.photos);
    emit(next);
    if (!online) co_return;  // the card's online creation uploads them
    for (auto& [id, path] : toUpload) co_await uploadPhoto(id, path, emit);  // one at a time, in order
}

QCoro::Task<> CreateProductBloc::onPhotoReplaced(CreateProductPhotoReplaced event, Emit emit) {
    if (auto shown = emit.state(); !photoOf(shown.photos, event.id)) co_return;
    auto checking = acceptedPhotoFiles({event.path}, emit);
    const QStringList accepted = co_await std::move(checking);
    if (accepted.isEmpty()) co_return;
    // (Looked up again: the photo may have gone while its new file was checked.)
    auto next = emit.state();
    ProductPhotoEntity* photo = photoOf(next.photos, event.id);
    if (!photo) co_return;
    const bool online = _repository->checkInternetConnection();
    startOver(*photo, event.path, online);
    emit(next);
    if (online) co_await uploadPhoto(event.id, event.path, emit);
}

QCoro::Task<> CreateProductBloc::uploadPhoto(QString id, QString path, Emit emit) {
    auto uploading = attempt(_repository->uploadImage(path));
    const Attempt<std::optional<UploadedImage>> uploaded = co_await emit.guard(std::move(uploading));
    if (uploaded.failure) Log::e(QStringLiteral("CreateProductBloc: photo upload failed"), uploaded.failure);
    // Settled where the photo is now: in the form, or set aside while the till is offline.
    const auto settle = [&](ProductPhotoEntity& photo) {
        if (!uploaded.failure && *uploaded.value) {
            photo.status = ProductPhotoStatus::uploaded;
            photo.filename = (*uploaded.value)->filename;
            photo.fileUrl = (*uploaded.value)->fileUrl.isEmpty() ? std::nullopt : std::optional((*uploaded.value)->fileUrl);
        } else {
            photo.status = ProductPhotoStatus::failed;
        }
    };
    // Removed meanwhile, or replaced by another file whose own upload settles it.
    const auto ours = [&](const ProductPhotoEntity* p) { return p && p->localPath == path && p->status == ProductPhotoStatus::uploading; };
    if (ProductPhotoEntity* aside = photoOf(_hiddenPhotos, id); ours(aside)) settle(*aside);
    auto next = emit.state();
    ProductPhotoEntity* photo = photoOf(next.photos, id);
    if (!ours(photo)) co_return;
    settle(*photo);
    emit(next);
}

}  // namespace marvo::product_card
