#pragma once
// The two kinds of function value that the computation passes around.

struct BooleanModel;

// Mean covariogram of one scale's grains at distance r > 0: the mean volume
// shared by a grain and its copy shifted by r, averaged over the radius law
// with parameters mu and sig. Tends to the mean grain volume as r -> 0.
using Covariogram = double (*)(double r, double mu, double sig);

// Centred covariance C(r) of the combined random set at distance r, using
// `cov` for every scale it combines. Reads the model, changes nothing.
using Combiner = double (*)(Covariogram cov, const BooleanModel& model, double r);
