# An independent implementation of korvel's generalized estimating equations
# for the reference fixtures: the estimators written out as plain loops over
# the subjects, with no code shared with the C++ component.
#
# Model. Subject i has records j with response y_ij, design row x_ij, offset
# o_ij, frequency weight f (the subject's weight is that of its first record),
# scale weight w (for events/trials: w times the trials; y is then the
# proportion) and position k_ij (0-based) among the t positions of the data.
# eta = x'b + o, mu = g^-1(eta), D_ij = x_ij / g'(mu_ij), a_ij = sqrt(V(mu)/w),
# V_i = phi * diag(a) R[k, k] diag(a). The estimating equations are
#   U(b) = sum_i f_i D_i' V_i^-1 (y_i - mu_i) = 0,
# with R re-estimated from the residuals at b (so the solution is the fixed
# point U(b; R(b)) = 0); phi cancels from them. Fisher scoring steps
#   b <- b + H^-1 U,  H = sum_i f_i D_i' V_i^-1 D_i,
# run until the step is negligible.
#
# Working correlation (moment estimators). Standardized residuals
# r_ij = sqrt(w/V)(y - mu); N = sum_i f_i n_i (n_i occupied positions),
# SSR = sum_i f_i sum_j r_ij^2; for pairs of observed positions:
#   exchangeable   S = sum_i f_i sum_{k<j} r_ij r_ik,  K = sum_i f_i pairs_i
#   AR(1)          the same over adjacent positions (a gap breaks a pair)
#   m-dependent    S_l, K_l for each lag l = 1..min(m, t-1)
#   unstructured   S_jk, K_jk for each pair of positions
# Adjustment (ADJUSTCORR = YES): when N > p and K > p (every K_l, every K_jk
# for the multi-count structures) phi_c = SSR/(N - p) and K* = K - p;
# otherwise phi_c = SSR/N and K* = K. alpha = S/K*/phi_c (0 when K* or phi_c
# is 0), then clamped to (-1 + 1e-4, 1 - 1e-4). AR(1): R_jk = alpha^|j-k|;
# m-dependent: R_jk = alpha_|j-k| up to lag m, 0 beyond. A fixed matrix fills
# the lower triangle row by row: R_10, R_20, R_21, ...
#
# Scale: estimated (normal, gamma, inverse Gaussian with the MLE scale method)
# as the Pearson statistic over N - p (adjusted) or N; fixed otherwise.
# Covariances: model-based H^-1 (with phi), robust H^-1 M H^-1 with
# M = sum_i f_i D_i'V_i^-1 (y_i - mu_i)(y_i - mu_i)' V_i^-1 D_i.
#
# Quasi-likelihood under independence at the estimates (QBetaI): the kernel
# quasi-likelihood with phi = 1 when the kernel is asked for or the
# distribution is binomial, else minus half the deviance. Omega_I: the
# information of the independence model at its own estimates (fixed scale),
# or of one independence pass at the GEE estimates with the GEE scale (the
# scale estimated); QIC = 2 (trace(Omega_I V_R) - QBetaI), QICC = 2 (p - QBetaI).
#
# Generalized score test of L b = 0: the GEE refitted under the constraint
# (b = N g, N a basis of the null space of L, solving N'U(N g) = 0 with R
# re-estimated at every step); at the constrained estimate with gradient U,
# information H and middle matrix M: G = H^-1, C = L G M G L',
# a = L G U, S = a' C^- a on rank(C) degrees of freedom.

# ---------------------------------------------------------------------------
# Subjects and positions.

# Subjects as lists of record indices. sorted: every record with the key is
# one subject (in order of first appearance); unsorted: a run of equal
# consecutive keys is one subject.
gee_subjects <- function(key, sorted) {
  if (sorted) return(unname(split(seq_along(key), factor(key, levels = unique(key)))))
  run <- cumsum(c(TRUE, key[-1] != key[-length(key)]))
  unname(split(seq_along(key), run))
}

# 0-based positions: the rank of the within-subject combination among the
# distinct combinations of the data, or the order within the subject.
gee_positions <- function(subjects, within = NULL, n) {
  pos <- integer(n)
  if (is.null(within)) {
    for (s in subjects) pos[s] <- seq_along(s) - 1L
    return(list(pos = pos, t = max(lengths(subjects))))
  }
  w <- as.data.frame(within)
  combos <- unique(w)
  combos <- combos[do.call(order, unname(as.list(combos))), , drop = FALSE]
  key <- do.call(paste, c(w, sep = "\r")); ckey <- do.call(paste, c(combos, sep = "\r"))
  list(pos = match(key, ckey) - 1L, t = nrow(combos))
}

# ---------------------------------------------------------------------------
# Families: variance, link, quasi-likelihood kernel and unit deviance.
gee_family <- function(dist, link, k = NA, p = NA) {
  q <- switch(dist,
    normal = function(y, mu) -(y - mu)^2 / 2,
    poisson = function(y, mu) ifelse(y == 0, -mu, y * log(mu) - mu),
    binomial = function(y, mu) ifelse(y == 0, log(1 - mu), ifelse(y == 1, log(mu),
                                       y * log(mu) + (1 - y) * log(1 - mu))),
    gamma = function(y, mu) -(log(mu) + y / mu),
    invgauss = function(y, mu) -(y / (2 * mu^2) - 1 / mu),
    negbin = function(y, mu) y * log(k * mu) - (y + 1 / k) * log(k * mu + 1),
    tweedie = function(y, mu) ((2 - p) * y * mu^(1 - p) - (1 - p) * mu^(2 - p)) / (1 - p) / (2 - p))
  list(dist = dist, link = make_link(link), vf = make_variance(dist, k, p), quasi = q,
       deviance = function(y, mu) unit_deviance(dist, y, mu, k, p))
}

# Same positive-definiteness repair as korvel: when the smallest eigenvalue
# is below tol times the largest, add the ridge that lifts it there and
# rescale to the original diagonal.
make_pd <- function(R, tol = 1e-12) {
  ev <- eigen(R, symmetric = TRUE, only.values = TRUE)$values
  lmin <- min(ev); lmax <- max(ev)
  if (lmin > 0 && lmin >= tol * max(abs(lmin), abs(lmax))) return(list(R = R, changed = FALSE))
  r <- (tol * lmax - lmin) / (1 - tol)
  d <- diag(R); s <- sqrt(d / (d + r))
  R2 <- diag(s) %*% (R + diag(r, nrow(R))) %*% diag(s); diag(R2) <- d
  list(R = R2, changed = TRUE)
}

clamp_corr <- function(a) {
  if (a >= 1) a <- 1 - 1e-4
  if (a <= -1) a <- 1e-4 - 1
  a
}

# ---------------------------------------------------------------------------
# The univariate model (every distribution but the ordinal multinomial).
# m: list(X (non-redundant columns), y, off, f, w, subjects, pos, t, fam,
#         corr, mdep, fixed, adjust, scale_est, scale_value, kernel)
gee_records <- function(m, b) {
  eta <- drop(m$X %*% b) + m$off
  mu <- m$fam$link$inv(eta)
  list(eta = eta, mu = mu, dmu = 1 / m$fam$link$d1(mu, eta), V = m$fam$vf$V(mu))
}

gee_corr <- function(m, b, p = ncol(m$X)) {
  t <- m$t
  if (m$corr == "independent") return(diag(t))
  if (m$corr == "fixed") {
    R <- diag(t); v <- m$fixed; idx <- 1
    for (j in seq_len(t - 1)) for (k in 0:(j - 1)) { R[j + 1, k + 1] <- R[k + 1, j + 1] <- v[idx]; idx <- idx + 1 }
    return(R)
  }
  rec <- gee_records(m, b)
  r <- sqrt(m$w / rec$V) * (m$y - rec$mu)
  N <- 0; SSR <- 0
  S <- matrix(0, t, t); K <- matrix(0, t, t)
  for (s in m$subjects) {
    fi <- m$f[s[1]]
    e <- rep(NA_real_, t); e[m$pos[s] + 1] <- r[s]
    obs <- which(!is.na(e))
    N <- N + fi * length(obs); SSR <- SSR + fi * sum(e[obs]^2)
    for (a in obs) for (c in obs) if (a > c) {
      S[a, c] <- S[a, c] + fi * e[a] * e[c]; K[a, c] <- K[a, c] + fi
    }
  }
  lower <- lower.tri(S)
  lag <- abs(row(S) - col(S))
  adjust_one <- function(Kv) {
    if (m$adjust && N > p && all(Kv > p)) list(phi = SSR / (N - p), K = Kv - p)
    else list(phi = SSR / N, K = Kv)
  }
  alpha_of <- function(Sv, Kv, phi) ifelse(Kv != 0 & phi != 0, Sv / Kv / phi, 0)
  if (m$corr %in% c("exchangeable", "ar1")) {
    sel <- if (m$corr == "exchangeable") lower else lower & lag == 1
    a <- adjust_one(sum(K[sel]))
    alpha <- clamp_corr(alpha_of(sum(S[sel]), a$K, a$phi))
    return(if (m$corr == "exchangeable") { R <- matrix(alpha, t, t); diag(R) <- 1; R } else alpha^lag)
  }
  if (m$corr == "mdependent") {
    mm <- min(floor(m$mdep), t - 1)
    Sl <- sapply(seq_len(mm), function(l) sum(S[lower & lag == l]))
    Kl <- sapply(seq_len(mm), function(l) sum(K[lower & lag == l]))
    a <- adjust_one(Kl)
    al <- sapply(seq_len(mm), function(l) clamp_corr(alpha_of(Sl[l], a$K[l], a$phi)))
    R <- diag(t)
    for (l in seq_len(mm)) R[lag == l] <- al[l]
    return(R)
  }
  # unstructured
  a <- adjust_one(K[lower])
  al <- sapply(seq_along(a$K), function(i) clamp_corr(alpha_of(S[lower][i], a$K[i], a$phi)))
  R <- diag(t); R[lower] <- al; R[upper.tri(R)] <- t(R)[upper.tri(R)]
  R
}

# One pass at b with R and phi: U, H, M and the Pearson sum.
gee_pass <- function(m, b, R, phi) {
  rec <- gee_records(m, b)
  R <- make_pd(R)$R
  p <- ncol(m$X)
  U <- numeric(p); H <- matrix(0, p, p); M <- matrix(0, p, p)
  for (s in m$subjects) {
    fi <- m$f[s[1]]
    D <- m$X[s, , drop = FALSE] * rec$dmu[s]
    a <- sqrt(rec$V[s] / m$w[s])
    Vi <- phi * outer(a, a) * R[m$pos[s] + 1, m$pos[s] + 1, drop = FALSE]
    Vinv <- solve(Vi)
    u <- drop(t(D) %*% Vinv %*% (m$y[s] - rec$mu[s]))
    U <- U + fi * u
    H <- H + fi * t(D) %*% Vinv %*% D
    M <- M + fi * tcrossprod(u)
  }
  list(U = U, H = H, M = M, pearson = sum(m$f * m$w * (m$y - rec$mu)^2 / rec$V))
}

gee_solve <- function(m, b, constraint = NULL, p_corr = ncol(m$X), maxit = 500, tol = 1e-13) {
  Nb <- if (is.null(constraint)) diag(ncol(m$X)) else {
    q <- qr(t(constraint)); qr.Q(q, complete = TRUE)[, -seq_len(q$rank), drop = FALSE]
  }
  if (!is.null(constraint)) {
    # feasible start: b projected on L b = 0 in the metric of the information
    H <- gee_pass(m, b, gee_corr(m, b, p_corr), 1)$H
    HiL <- solve(H, t(constraint))
    b <- b - drop(HiL %*% solve(constraint %*% HiL, constraint %*% b))
  }
  g <- qr.solve(Nb, b)
  for (it in seq_len(maxit)) {
    b <- drop(Nb %*% g)
    R <- gee_corr(m, b, p_corr)
    ps <- gee_pass(m, b, R, 1)
    step <- solve(t(Nb) %*% ps$H %*% Nb, t(Nb) %*% ps$U)
    g <- g + step
    if (max(abs(step)) < tol * max(1, max(abs(g)))) break
  }
  stopifnot(it < maxit)
  drop(Nb %*% g)
}

gee_scale <- function(m, b, p = ncol(m$X)) {
  if (!m$scale_est) return(m$scale_value)
  rec <- gee_records(m, b)
  pear <- sum(m$f * m$w * (m$y - rec$mu)^2 / rec$V)
  N <- sum(m$f)
  if (m$adjust && N != p) pear / (N - p) else pear / N
}

gee_qbetai <- function(m, b) {
  rec <- gee_records(m, b)
  phi_q <- if (m$scale_est) 1 else m$scale_value
  if (m$kernel || m$fam$dist == "binomial")
    return(sum(m$f * m$w / phi_q * m$fam$quasi(m$y, rec$mu)))
  -sum(m$f * m$w * m$fam$deviance(m$y, rec$mu)) / (2 * phi_q)
}

# Generalized score statistic of L b = 0 (L over the non-redundant columns).
gee_score_test <- function(m, b_hat, L, phi) {
  bt <- gee_solve(m, b_hat, constraint = L)
  R <- gee_corr(m, bt)
  ps <- gee_pass(m, bt, R, phi)
  G <- solve(ps$H)
  C <- L %*% G %*% ps$M %*% G %*% t(L)
  a <- L %*% G %*% ps$U
  r <- qr(C)$rank
  S <- as.numeric(t(a) %*% MASS::ginv(C) %*% a)
  list(chisq = S, df = r, p = pchisq(S, r, lower.tail = FALSE), constrained = bt,
       max_abs_null_gradient = max(abs(crossprod(qr.Q(qr(t(L)), complete = TRUE)[, -(1:r), drop = FALSE],
                                                 ps$U))))
}

wald <- function(L, b, V) {
  d <- L %*% b
  w <- as.numeric(t(d) %*% solve(L %*% V %*% t(L), d))
  list(chisq = w, df = nrow(L), p = pchisq(w, nrow(L), lower.tail = FALSE))
}

# Type III hypothesis of a main effect (or covariate) of a model without
# interactions: its non-redundant columns are 0.
type3_L <- function(effn, e) {
  E <- which(effn == e)
  L <- matrix(0, length(E), length(effn)); L[cbind(seq_along(E), E)] <- 1; L
}

# Type I hypothesis from the GEE information S (see type1_wald in common.R).
type1_L <- function(S, effn, e) {
  P <- which(effn < e); E <- which(effn == e); R <- which(effn > e)
  adj <- function(A, B) {
    if (length(P) == 0) return(S[A, B, drop = FALSE])
    S[A, B, drop = FALSE] - S[A, P, drop = FALSE] %*% solve(S[P, P, drop = FALSE], S[P, B, drop = FALSE])
  }
  L <- matrix(0, length(E), length(effn)); L[, E] <- diag(length(E))
  if (length(R) > 0) L[, R] <- solve(adj(E, E), adj(E, R))
  L
}

# ---------------------------------------------------------------------------
# The whole reference of one univariate model.
gee_fit <- function(m, start, tests = character(), effn = NULL, effect_names = NULL, indep_info = NULL) {
  p <- ncol(m$X)
  b <- gee_solve(m, start)
  R <- gee_corr(m, b)
  phi <- gee_scale(m, b)
  ps <- gee_pass(m, b, R, phi)
  Hinv <- solve(ps$H)
  robust <- Hinv %*% ps$M %*% Hinv
  robust <- (robust + t(robust)) / 2
  model <- (Hinv + t(Hinv)) / 2
  qbi <- gee_qbetai(m, b)
  # Omega_I
  omega_i <- if (m$scale_est) gee_pass(m, b, diag(m$t), phi)$H else indep_info
  trace <- sum(diag(omega_i %*% robust))
  out <- list(beta = b, R = R, ridge = make_pd(R)$changed, phi = phi, H = ps$H, U = ps$U, M = ps$M,
              robust = robust, model = model, qbetai = qbi, trace = trace,
              qic = 2 * (trace - qbi), qicc = 2 * (p - qbi))
  cov_used <- if (m$robust) robust else model
  if ("type3" %in% tests) {
    out$type3 <- lapply(seq_along(effect_names), function(e) {
      L <- type3_L(effn, e)
      c(list(effect = effect_names[e]), wald(L, b, cov_used))
    })
    if ("score" %in% tests) out$type3_score <- lapply(seq_along(effect_names), function(e) {
      L <- type3_L(effn, e)
      st <- gee_score_test(m, b, L, phi)
      list(effect = effect_names[e], chisq = st$chisq, df = st$df, p = st$p,
           constrained_null_gradient = st$max_abs_null_gradient)
    })
  }
  if ("type1" %in% tests) {
    out$type1 <- lapply(seq_along(effect_names), function(e) {
      L <- type1_L(ps$H, effn, e)
      c(list(effect = effect_names[e]), wald(L, b, cov_used))
    })
    if ("score" %in% tests) out$type1_score <- lapply(seq_along(effect_names), function(e) {
      L <- type1_L(ps$H, effn, e)
      st <- gee_score_test(m, b, L, phi)
      list(effect = effect_names[e], chisq = st$chisq, df = st$df, p = st$p,
           constrained_null_gradient = st$max_abs_null_gradient)
    })
  }
  out
}

# ---------------------------------------------------------------------------
# The ordinal multinomial with cumulative link F: P(Y <= j) = F(theta_j - x'b),
# J' = J - 1 thresholds for the J categories with data. A record contributes
# the J' cumulative indicators y_j = I(Y <= j) with means gamma_j and the
# multinomial covariance S_jk = gamma_min(j,k) (1 - gamma_max(j,k)) / w; with
# S = L L' (Cholesky) the standardized residual is e = L^-1 (y - gamma). The
# working correlation has order J' t: identity diagonal blocks; the
# exchangeable off-diagonal block is
#   C = sum_i f_i sum_{j>k observed} (e_k e_j' + e_j e_k')/2 / count,
# count = sum_i f_i pairs_i (less p when adjusted and count > p); V_i =
# phi B R B' with B the block diagonal of the records' L.
gee_ordinal <- function(m) {
  Jp <- m$J - 1
  rec_at <- function(par) {
    th <- par[1:Jp]; b <- par[-(1:Jp)]
    s <- drop(m$X %*% b) + m$off
    n <- length(s)
    G <- sapply(1:Jp, function(j) m$F(th[j] - s)); if (!is.matrix(G)) G <- matrix(G, n)
    dens <- sapply(1:Jp, function(j) m$dF(th[j] - s)); if (!is.matrix(dens)) dens <- matrix(dens, n)
    list(G = G, dens = dens)
  }
  yind <- sapply(1:Jp, function(j) as.numeric(m$cat <= j)); if (!is.matrix(yind)) yind <- matrix(yind, length(m$cat))
  rec_blocks <- function(rc, i) {
    g <- rc$G[i, ]
    S <- outer(seq_len(Jp), seq_len(Jp), function(a, c) g[pmin(a, c)] * (1 - g[pmax(a, c)])) / m$w[i]
    L <- t(chol(S))
    D <- matrix(0, Jp, Jp + ncol(m$X))
    for (j in 1:Jp) { D[j, j] <- rc$dens[i, j]; D[j, -(1:Jp)] <- -rc$dens[i, j] * m$X[i, ] }
    list(L = L, D = D, r = yind[i, ] - g)
  }
  corr <- function(par, p) {
    t <- m$t
    if (m$corr == "independent") return(diag(Jp * t))
    rc <- rec_at(par)
    C <- matrix(0, Jp, Jp); cnt <- 0
    for (s in m$subjects) {
      fi <- m$f[s[1]]
      e <- lapply(s, function(i) { bl <- rec_blocks(rc, i); drop(solve(bl$L, bl$r)) })
      ps <- m$pos[s]
      for (a in seq_along(s)) for (c in seq_along(s)) if (ps[a] > ps[c]) {
        C <- C + fi * (tcrossprod(e[[c]], e[[a]]) + tcrossprod(e[[a]], e[[c]])) / 2
        cnt <- cnt + fi
      }
    }
    if (m$adjust && cnt > p) cnt <- cnt - p
    C <- if (cnt != 0) C / cnt else C
    R <- diag(Jp * t)
    for (a in seq_len(t)) for (c in seq_len(t)) if (a != c) R[(a - 1) * Jp + 1:Jp, (c - 1) * Jp + 1:Jp] <- C
    off <- R[row(R) != col(R)]
    R[row(R) != col(R) & R >= 1] <- 1 - 1e-4
    R[row(R) != col(R) & R <= -1] <- 1e-4 - 1
    R
  }
  pass <- function(par, R) {
    rc <- rec_at(par)
    q <- length(par)
    U <- numeric(q); H <- matrix(0, q, q); M <- matrix(0, q, q)
    for (s in m$subjects) {
      fi <- m$f[s[1]]
      bl <- lapply(s, function(i) rec_blocks(rc, i))
      idx <- unlist(lapply(m$pos[s], function(k) k * Jp + 1:Jp))
      B <- matrix(0, Jp * length(s), Jp * length(s)); D <- NULL; r <- NULL
      for (a in seq_along(s)) {
        B[(a - 1) * Jp + 1:Jp, (a - 1) * Jp + 1:Jp] <- bl[[a]]$L
        D <- rbind(D, bl[[a]]$D); r <- c(r, bl[[a]]$r)
      }
      Vi <- B %*% R[idx, idx, drop = FALSE] %*% t(B)
      Vinv <- solve(Vi)
      u <- drop(t(D) %*% Vinv %*% r)
      U <- U + fi * u; H <- H + fi * t(D) %*% Vinv %*% D; M <- M + fi * tcrossprod(u)
    }
    list(U = U, H = H, M = M)
  }
  par <- m$start; q <- length(par)
  for (it in 1:500) {
    R <- corr(par, q)
    ps <- pass(par, R)
    step <- solve(ps$H, ps$U)
    par <- par + step
    if (max(abs(step)) < 1e-13 * max(1, max(abs(par)))) break
  }
  stopifnot(it < 500)
  R <- corr(par, q)
  ps <- pass(par, R)
  Hinv <- solve(ps$H)
  robust <- Hinv %*% ps$M %*% Hinv
  list(par = par, R = R, robust = (robust + t(robust)) / 2, model = (Hinv + t(Hinv)) / 2, U = ps$U, H = ps$H)
}

# ---------------------------------------------------------------------------
# Fixture helpers.
matrix_json <- function(M) unname(lapply(seq_len(nrow(M)), function(i) unname(M[i, ])))

param_table <- function(names, keep, est, robust, model) {
  n <- length(names)
  e <- rep(0, n); sr <- rep(NA, n); sm <- rep(NA, n)
  e[keep] <- est; sr[keep] <- sqrt(diag(robust)); sm[keep] <- sqrt(diag(model))
  data.frame(name = names, estimate = e, robust_std_error = sr, model_std_error = sm, redundant = !keep,
             stringsAsFactors = FALSE)
}
