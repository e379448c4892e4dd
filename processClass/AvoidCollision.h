#pragma once

#include <QObject>
#include <QString>

#include <cstddef>

// Decodes the obstacle-avoidance target block that follows a compressed image
// in a frame into the text the interface shows: "x,y,strength" per target,
// joined by ';'. Stateless; the image pipeline owns one.
class AvoidCollision : public QObject
{
    Q_OBJECT

public:
    explicit AvoidCollision(QObject* parent = nullptr);

    // `available` is the number of bytes of the frame from `block` on. Only
    // the targets that lie wholly inside them are decoded, whatever count the
    // block announces.
    QString fGetTargetMsgs(const char* block, std::size_t available) const;
};
