#ifndef UPDATE_RESULTS_H
#define UPDATE_RESULTS_H

#include <vector>

// What one run of the image list achieved, per kind of controller (armType):
// a kind counts as served when any of its images was updated, whatever the
// order of successes and failures. A plain value; no lock.
class UpdateResults
{
public:
    /// Marks every result of the armType served, or adds it as served.
    void markSuccess(int armType);
    /// Adds the armType as failed unless it has a result already.
    void markFailure(int armType);
    /// @returns 1 when no result is a failure (also for none), else 0.
    int allServed() const;

private:
    struct UpdateResult
    {
        int m_nArmType;
        bool m_bSuccess;
    };

    std::vector<UpdateResult> m_results;
};

#endif
