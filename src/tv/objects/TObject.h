#pragma once
// The root of the framework's object model: everything a collection owns or a
// stream stores is a TObject, so that one virtual destructor disposes of it.

class TObject {
public:
    virtual ~TObject() = default;
};
