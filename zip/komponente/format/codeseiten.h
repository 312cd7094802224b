#pragma once

#include <QString>
#include <cstddef>

// Conversion from a Windows code page (by its number: 850, 852, 866, 932,
// 936, 950, 949) to text, done by the platform's converter. Strict: bytes
// that are no valid text in the code page (a lead byte without a fitting
// trail byte, an unassigned code) make Wandeln fail rather than turn into
// replacement characters, so that a wrong code page shows.
//
// One object per thread: a converter keeps state between calls.
class CodeseitenWandler {
public:
    explicit CodeseitenWandler(int codeseite);
    ~CodeseitenWandler();
    CodeseitenWandler(const CodeseitenWandler&) = delete;
    CodeseitenWandler& operator=(const CodeseitenWandler&) = delete;

    // False when the platform has no converter for the code page.
    bool bereit() const;
    bool Wandeln(const unsigned char* p, std::size_t n, QString& aus);

private:
    void* griff_;
};
