#pragma once

#include <QString>
#include <QWidget>

#include <array>
#include <functional>

namespace marvo {

class CustomTextField;

// The scale's IPv4 address as four octet fields: digits only, three at most; a third digit (or
// Enter) in one of the first three moves the focus on.
class ScalesIpField : public QWidget {
    Q_OBJECT
public:
    explicit ScalesIpField(std::function<void(int index)> onChanged, QWidget* parent = nullptr);
    [[nodiscard]] std::array<QString, 4> octets() const;
    // Writes the first parts of a dotted address (at most four) without reporting a change.
    void setHost(const QString& host);
    void setErrors(const std::array<bool, 4>& errors);
    [[nodiscard]] CustomTextField* octet(int index) const { return _octets[static_cast<size_t>(index)]; }

private:
    std::array<CustomTextField*, 4> _octets{};
};

// The UDP port: digits only, up to five (1-65535 needs five).
class ScalesPortField : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxDigits = 5;
    explicit ScalesPortField(std::function<void()> onChanged, QWidget* parent = nullptr);
    [[nodiscard]] CustomTextField* field() const { return _field; }
    void setError(bool error);

private:
    CustomTextField* _field;
};

// The four-digit password, masked.
class ScalesPinField : public QWidget {
    Q_OBJECT
public:
    explicit ScalesPinField(QWidget* parent = nullptr);
    [[nodiscard]] CustomTextField* field() const { return _field; }

private:
    CustomTextField* _field;
};

}  // namespace marvo
