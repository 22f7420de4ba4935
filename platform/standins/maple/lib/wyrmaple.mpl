# The editor's engine-side procedures, read once per run with
#   read `<program folder>/wyrmaple.mpl`:
# The editor's commands call them by name.

# Derivative of f by the variables that follow (x, or x$2).
wyrdiff := diff:
# Indefinite integral wyrint(f, x); definite wyrint(f, x, a, b).
wyrint := int:
# Sum and product of f over k from a to b: wyrsum('f', 'k', a, b).
wyrsum := sum:
wyrprod := product:
# a modulo m.
wyrmod := proc(a, m) a mod m end:
# Expansion of an expression.
wyrexpand := expand:
# The variables of an expression, sorted: the plot code reads them.
wyrsortedindets := proc(e) sort(lname(e)) end:
# A vector of the entries of a list: vector([a, b, c]).
wyrvector := proc(l) l end:
# Powers of a matrix.
wyrpwr := proc(A, n) evalm(A^n) end:
# Zero and identity matrices of m rows and n columns.
wyrzmat := proc(m, n) matrix(m, n, 0) end:
wyrimat := proc(m, n) matrix(m, n, (i, j) -> if i = j then 1 else 0 fi) end:
# Norms of a vector or matrix: 1, 2 and infinity.
wyrnorm := proc(v, p) if p = 1 then l1norm(v) elif p = infinity then maxnorm(v) else l2norm(v) fi end:
# A fraction p/q written as a mixed number: its whole part and the proper
# rest, kept apart (an evaluated sum would join them again). Integers and
# proper fractions stay as they are.
wyrmixnum := proc(r) local a, w, s;
  if denom(r) = 1 or abs(r) < 1 then r
  else
    a := abs(r); w := trunc(a); s := a - w;
    if r < 0 then expr(cat("hold(-(", w, "+", s, "))")) else expr(cat("hold(", w, "+", s, ")")) fi
  fi
end:
# The n-th derivative of the function f at its argument list a: wyrprime(f, [x], 2) is f''(x).
wyrprime := proc(f, a, n) diff(f(op(a)), a[1]$n) end:
# The Jordan block of m rows and n columns: f on the diagonal, 1 above it.
wyrJBmat := proc(f, m, n) matrix(m, n, (i, j) -> if i = j then f elif j - i = 1 then 1 else 0 fi) end:
# The band matrix of m rows and n columns whose diagonals are the list L
# (an odd count): its middle entry on the main diagonal, those before it
# below, those after it above. (Locals the entries are read beside carry
# the lw prefix: the engine host looks names up by their spelling.)
wyrBand := proc(L, m, n) local lwmid;
  lwmid := (nops(L) + 1)/2;
  matrix(m, n, (i, j) -> if abs(j - i) < lwmid then L[lwmid + j - i] else 0 fi)
end:
# A random matrix of m rows and n columns with integer entries in the
# range r; kind 1 any, 2 symmetric, 3 antisymmetric (zero diagonal),
# 4 upper triangular.
wyrrandmat := proc(m, n, k, r) local g, A, i, j;
  g := rand(r);
  A := matrix(m, n, 0);
  for i from 1 to m do
    for j from 1 to n do
      if k = 1 or j > i then A[i, j] := g()
      elif j = i and k <> 3 then A[i, j] := g()
      elif j < i and k = 2 and j <= m and i <= n then A[i, j] := A[j, i]
      elif j < i and k = 3 and j <= m and i <= n then A[i, j] := -A[j, i]
      fi
    od
  od;
  A
end:
# c random numbers of the binomial distribution of n trials with
# probability p, and of the Poisson distribution of mean lambda.
wyrrandbin := proc(n, p, c) local i; [seq(randbinomial(n, p), i = 1..c)] end:
wyrrandpoisson := proc(lambda, c) local i; [seq(randpoisson(lambda), i = 1..c)] end:
# c random numbers of distribution k with the parameters a and b (b is 0
# for the distributions of one parameter), in the order of the editor's
# list: 0 beta (shapes a, b), 1 binomial (a trials, probability b),
# 2 Cauchy (location a, scale b), 3 chi-square (a degrees of freedom),
# 4 exponential (rate a), 5 F (a and b degrees of freedom), 6 gamma (scale
# a, shape b), 7 normal (mean a, deviation b), 8 Poisson (mean a),
# 9 Student's t (a degrees of freedom), 10 uniform on a..b, 11 Weibull
# (scale a, shape b).
wyrrandnum := proc(k, c, a, b)
  if k = 1 then wyrrandbin(a, b, c)
  elif k = 8 then wyrrandpoisson(a, c)
  elif k = 0 then randvector(c, betad, a, b)
  elif k = 2 then randvector(c, cauchyd, a, b)
  elif k = 3 then randvector(c, chisquared, a)
  elif k = 4 then randvector(c, exponentiald, a)
  elif k = 5 then randvector(c, fisherd, a, b)
  elif k = 6 then randvector(c, gammad, b, 1/a)
  elif k = 7 then randvector(c, normald, a, b)
  elif k = 9 then randvector(c, studentd, a)
  elif k = 10 then randvector(c, uniformd, a, b)
  else randvector(c, weibulld, b, a) fi
end:
# The area under f over the range r approximated with n subintervals:
# wyraprxarea(f, x, a..b, n, kind), x the variable (0: the one name of f);
# kind 1 left sums, 2 right sums, 3 midpoint sums, 4 Simpson's rule (n even),
# 5 the trapezoid rule.
wyraprxarea := proc(f, v, r, n, k) local lwx, lwa, lwh, lwi, lws, lwy;
  if v = 0 then lwx := op(1, lname(f)) else lwx := v fi;
  lwa := op(1, r); lwh := (op(2, r) - lwa)/n;
  lwy := lwt -> subs(lwx = lwa + lwt*lwh, f);
  lws := 0;
  if k = 4 then
    for lwi from 1 to n - 1 do lws := lws + (3 + (-1)^(lwi + 1))*lwy(lwi) od;
    lwh/3*(lwy(0) + lwy(n) + lws)
  elif k = 5 then
    for lwi from 1 to n - 1 do lws := lws + 2*lwy(lwi) od;
    lwh/2*(lwy(0) + lwy(n) + lws)
  else
    for lwi from 0 to n - 1 do
      if k = 1 then lws := lws + lwy(lwi) elif k = 2 then lws := lws + lwy(lwi + 1) else lws := lws + lwy(lwi + 1/2) fi
    od;
    lwh*lws
  fi
end:
# Combining of an expression by kind: 0 trigonometric functions,
# 1 exponentials, 2 powers, 3 logarithms; any other kind simplifies.
wyrcombine := proc(e, k)
  if k = 0 then combine(e, trig)
  elif k = 1 then combine(e, exp)
  elif k = 2 then simplify(e)
  elif k = 3 then combine(e, ln)
  else simplify(e) fi
end:
# Unit choice: v is a quantity in base units (metre mQU, kilogram kgQU,
# second sQU, ampere AQU, kelvin tmpKQU, mole molQU, candela cdQU, radian
# radQU), n the same quantity written with the units' own names and d the
# definitions of those names in the order the document wrote them
# ([kmQU = 1000*mQU, ...]). The answer is v in the units of the first term
# of n, taking the units in that order, whose units measure what v
# measures; v itself, collected, when none does.
wyrpickunit := proc(v, n, d) local lwb, lwt, lwu, lwf, lwi, lwj, lwk, lwfree;
  lwb := [mQU, kgQU, sQU, AQU, tmpKQU, molQU, cdQU, radQU];
  if sommet(n) = `+` then lwt := [op(n)] else lwt := [n] fi;
  for lwi from 1 to nops(d) do
    for lwj from 1 to nops(lwt) do
      if has(lwt[lwj], lhs(d[lwi])) then
        lwu := normal(lwt[lwj]/subs(map(lwe -> lhs(lwe) = 1, d), lwt[lwj]));
        lwf := normal(v/subs(d, lwu));
        lwfree := true;
        for lwk from 1 to nops(lwb) do
          if has(lwf, lwb[lwk]) then lwfree := false fi
        od;
        if lwfree then return lwf*lwu fi
      fi
    od
  od;
  normal(v)
end:
# A distribution's value: kind "pdf" or "pf" (density or probability),
# "cdf" or "dcdf" (distribution function), "icdf" or "idcdf" (its
# inverse); the distribution by name with its parameters p (an empty list:
# the standard normal, uniform or Cauchy distribution); x the argument.
# The gamma distribution's second parameter is a scale.
wyrstatevalf := proc(k, d, p, x) local lwa, lwb, lwc;
  if nops(p) > 0 then lwa := p[1] fi;
  if nops(p) > 1 then lwb := p[2] fi;
  if nops(p) = 0 then lwa := 0; lwb := 1 fi;
  if k = "cdf" or k = "dcdf" then lwc := 2 elif k = "icdf" or k = "idcdf" then lwc := 3 else lwc := 1 fi;
  if d = "normald" then
    if lwc = 1 then normald(lwa, lwb, x) elif lwc = 2 then normald_cdf(lwa, lwb, x) else normald_icdf(lwa, lwb, x) fi
  elif d = "binomiald" then
    if lwc = 1 then binomial(lwa, x, lwb) elif lwc = 2 then binomial_cdf(lwa, lwb, x) else binomial_icdf(lwa, lwb, x) fi
  elif d = "poisson" then
    if lwc = 1 then poisson(lwa, x) elif lwc = 2 then poisson_cdf(lwa, x) else poisson_icdf(lwa, x) fi
  elif d = "studentst" then
    if lwc = 1 then studentd(lwa, x) elif lwc = 2 then studentd_cdf(lwa, x) else studentd_icdf(lwa, x) fi
  elif d = "chisquare" then
    if lwc = 1 then chisquared(lwa, x) elif lwc = 2 then chisquared_cdf(lwa, x) else chisquared_icdf(lwa, x) fi
  elif d = "exponential" then
    if lwc = 1 then exponentiald(lwa, x) elif lwc = 2 then exponentiald_cdf(lwa, x) else exponentiald_icdf(lwa, x) fi
  elif d = "uniform" then
    if lwc = 1 then uniformd(lwa, lwb, x) elif lwc = 2 then uniformd_cdf(lwa, lwb, x) else uniformd_icdf(lwa, lwb, x) fi
  elif d = "cauchy" then
    if lwc = 1 then cauchyd(lwa, lwb, x) elif lwc = 2 then cauchyd_cdf(lwa, lwb, x) else cauchyd_icdf(lwa, lwb, x) fi
  elif d = "fratio" then
    if lwc = 1 then fisherd(lwa, lwb, x) elif lwc = 2 then fisherd_cdf(lwa, lwb, x) else fisherd_icdf(lwa, lwb, x) fi
  elif d = "gamma" then
    if lwc = 1 then gammad(lwa, 1/lwb, x) elif lwc = 2 then gammad_cdf(lwa, 1/lwb, x) else gammad_icdf(lwa, 1/lwb, x) fi
  elif d = "beta" then
    if lwc = 1 then betad(lwa, lwb, x) elif lwc = 2 then betad_cdf(lwa, lwb, x) else betad_icdf(lwa, lwb, x) fi
  elif d = "weibull" then
    if lwc = 1 then weibulld(lwa, lwb, x) elif lwc = 2 then weibulld_cdf(lwa, lwb, x) else weibulld_icdf(lwa, lwb, x) fi
  elif d = "discreteuniform" and lwc = 1 then
    if type(x, integer) and lwa <= x and x <= lwb then 1/(lwb - lwa + 1) else 0 fi
  else
    FAIL
  fi
end:
# The adjugate of a square matrix: the transposed matrix of its cofactors.
wyradjoint := proc(A) local lwn;
  lwn := rowdim(A);
  if lwn = 1 then matrix(1, 1, 1)
  else matrix(lwn, lwn, (i, j) -> (-1)^(i + j)*det(delrows(delcols(A, i..i), j..j))) fi
end:
# The permanent of a square matrix, expanded along its first row.
wyrpermanent := proc(A) local lwn, lws, lwj;
  lwn := rowdim(A);
  if lwn = 1 then return A[1, 1] fi;
  lws := 0;
  for lwj from 1 to lwn do lws := lws + A[1, lwj]*wyrpermanent(delrows(delcols(A, lwj..lwj), 1..1)) od;
  lws
end:
# Whether a square matrix is orthogonal: true or false.
wyrorthog := proc(A) local lwd, lwi, lwj;
  lwd := A*transpose(A);
  for lwi from 1 to rowdim(A) do
    for lwj from 1 to coldim(A) do
      if simplify(lwd[lwi, lwj] - (if lwi = lwj then 1 else 0 fi)) <> 0 then return false fi
    od
  od;
  true
end:
# The norm of a vector or matrix of kind p: 1, 2 (for a matrix its largest
# singular value) or any other (infinity).
wyrmatnorm := proc(v, p)
  if nops(v) <> nops(flatten(v)) then
    if p = 1 then colnorm(v) elif p = 2 then sqrt(max(eigenvals(transpose(v)*v))) else rownorm(v) fi
  else
    if p = 1 then l1norm(v) elif p = 2 then l2norm(v) else maxnorm(v) fi
  fi
end:
# The Jacobian matrix of the functions f by the variables v.
wyrjacobian := proc(f, v) matrix(nops(f), nops(v), (i, j) -> diff(f[i], v[j])) end:
# The Wronskian matrix of the functions f (a list or vector) of their
# variable (the first name they hold): row i holds their derivatives of
# order i - 1.
wyrwronskian := proc(f) local lwx, lwn, lwi, lwj, lwW;
  lwx := op(1, lname(f));
  lwn := nops(f);
  lwW := matrix(lwn, lwn, 0);
  for lwj from 1 to lwn do
    lwW[1, lwj] := f[lwj];
    for lwi from 2 to lwn do lwW[lwi, lwj] := diff(lwW[lwi - 1, lwj], lwx) od
  od;
  lwW
end:
# Fraction-free Gaussian elimination (each step multiplies rows by the
# pivot and divides by the previous pivot, which leaves no fractions).
wyrffgausselim := proc(A) local lwM, lwm, lwn, lwr, lwc, lwi, lwj, lwk, lwp, lwt;
  lwM := A; lwm := rowdim(A); lwn := coldim(A); lwr := 1; lwp := 1;
  for lwc from 1 to lwn do
    if lwr <= lwm then
      lwk := 0;
      for lwi from lwr to lwm do if lwk = 0 and simplify(lwM[lwi, lwc]) <> 0 then lwk := lwi fi od;
      if lwk <> 0 then
        if lwk <> lwr then
          for lwj from 1 to lwn do lwt := lwM[lwr, lwj]; lwM[lwr, lwj] := lwM[lwk, lwj]; lwM[lwk, lwj] := lwt od
        fi;
        for lwi from lwr + 1 to lwm do
          for lwj from lwc + 1 to lwn do
            lwM[lwi, lwj] := normal((lwM[lwr, lwc]*lwM[lwi, lwj] - lwM[lwi, lwc]*lwM[lwr, lwj])/lwp)
          od;
          lwM[lwi, lwc] := 0
        od;
        lwp := lwM[lwr, lwc]; lwr := lwr + 1
      fi
    fi
  od;
  lwM
end:
# The singular values of a matrix: the square roots of the eigenvalues of
# its transpose times itself.
wyrsingularvals := proc(A) map(sqrt, [eigenvals(transpose(A)*A)]) end:
# Linear optimisation: the point where f is largest (smallest) under the
# constraints C, as a set of equations; the empty set when there is none
# (C cannot hold, or f grows without bound).
wyrlpoint := proc(r) if nops(r) < 2 then {} else {op(r[2])} fi end:
wyrmaximize := proc(f, C) wyrlpoint(lpsolve(f, C, lp_maximize)) end:
wyrminimize := proc(f, C) wyrlpoint(lpsolve(f, C)) end:
# Whether the constraints C can hold together.
wyrfeasible := proc(C) if nops(lpsolve(0, C)) < 2 then false else true fi end:
# Forms Maple answers in that the engine has not, or has otherwise.
# The rational canonical form: the companion matrices of the invariant
# factors of x*I - A (its Smith form's diagonal), down the diagonal.
wyrfrobenius := proc(A) local lwn, lwS, lwF, lwi, lwp, lwC, lwk, lwr, lwc, lwd;
  lwn := rowdim(A);
  lwS := [smith(lwfx*wyrimat(lwn, lwn) - A)][2];
  lwF := matrix(lwn, lwn, 0); lwk := 0;
  for lwi from 1 to lwn do
    lwp := lwS[lwi, lwi]; lwd := degree(lwp, lwfx);
    if lwd > 0 then
      lwC := companion(lwp/lcoeff(lwp, lwfx), lwfx);
      for lwr from 1 to lwd do
        for lwc from 1 to lwd do lwF[lwk + lwr, lwk + lwc] := lwC[lwr, lwc] od
      od;
      lwk := lwk + lwd
    fi
  od;
  lwF
end:
# Gaussian elimination without scaling the pivots (the first nonzero entry
# of each column below the rows done is the pivot).
wyrgausselim := proc(A) local lwM, lwm, lwn, lwr, lwc, lwi, lwj, lwk, lwt, lwq;
  lwM := A; lwm := rowdim(A); lwn := coldim(A); lwr := 1;
  for lwc from 1 to lwn do
    if lwr <= lwm then
      lwk := 0;
      for lwi from lwr to lwm do if lwk = 0 and simplify(lwM[lwi, lwc]) <> 0 then lwk := lwi fi od;
      if lwk <> 0 then
        if lwk <> lwr then
          for lwj from 1 to lwn do lwt := lwM[lwr, lwj]; lwM[lwr, lwj] := lwM[lwk, lwj]; lwM[lwk, lwj] := lwt od
        fi;
        for lwi from lwr + 1 to lwm do
          lwq := lwM[lwi, lwc]/lwM[lwr, lwc];
          for lwj from lwc to lwn do lwM[lwi, lwj] := normal(lwM[lwi, lwj] - lwq*lwM[lwr, lwj]) od
        od;
        lwr := lwr + 1
      fi
    fi
  od;
  lwM
end:
# The condition number in the infinity norm, exact.
wyrcond := proc(A) rownorm(A)*rownorm(inverse(A)) end:
# Linear optimisation constraints as forms L <= 0 (an equation gives two).
wyrlprows := proc(C) local lwr, lwc, lwL;
  lwr := [];
  for lwc in C do
    # The engine keeps a <= b as b >= a.
    if sommet(lwc) = '>=' or sommet(lwc) = '>' then lwL := op(2, lwc) - op(1, lwc); lwr := [op(lwr), lwL]
    else lwL := op(1, lwc) - op(2, lwc); lwr := [op(lwr), lwL, -lwL] fi
  od;
  lwr
end:
# The constant of a linear form L in the variables V.
wyrlpconst := proc(L, V) local lwc, lwi;
  lwc := L;
  for lwi from 1 to nops(V) do lwc := subs(V[lwi] = 0, lwc) od;
  lwc
end:
# The constraints C with every relation as "form <= constant".
wyrstandardize := proc(C) local lwv, lwr, lwi, lwc, lwS;
  lwv := lname(C); lwr := wyrlprows(C); lwS := {};
  for lwi from 1 to nops(lwr) do
    lwc := wyrlpconst(lwr[lwi], lwv);
    lwS := lwS union {expand(lwr[lwi] - lwc) <= -lwc}
  od;
  lwS
end:
# The dual of "maximize f under C": minimize b.y under A^T y >= c, the
# variables named y1, y2, ... after y; the objective and its constraints.
wyrdual := proc(f, C, y) local lwv, lwr, lwm, lwi, lwj, lwy, lwobj, lwS, lws;
  lwv := lname([f, op(C)]); lwr := wyrlprows(C); lwm := nops(lwr);
  lwy := [seq(expr(cat(y, lwi)), lwi = 1..lwm)];
  lwobj := 0;
  for lwi from 1 to lwm do lwobj := lwobj - wyrlpconst(lwr[lwi], lwv)*lwy[lwi] od;
  lwS := {};
  for lwj from 1 to nops(lwv) do
    lws := 0;
    for lwi from 1 to lwm do lws := lws + coeff(lwr[lwi], lwv[lwj])*lwy[lwi] od;
    lwS := lwS union {coeff(f, lwv[lwj]) <= lws}
  od;
  lwobj, lwS
end:
# The eigenvectors: for each eigenvalue the list of it, its multiplicity
# and the set of a basis of its eigenvectors, each a column (with its
# first nonzero entry positive when that is a number).
wyreigenvects := proc(A) local lwn, lwv, lwd, lwi, lwj, lwm, lwr, lwK, lwb, lwk, lwf;
  lwn := rowdim(A); lwv := [eigenvals(A)]; lwd := []; lwr := [];
  for lwi from 1 to nops(lwv) do
    lwm := 0;
    for lwj from 1 to nops(lwd) do if simplify(lwv[lwi] - lwd[lwj]) = 0 then lwm := 1 fi od;
    if lwm = 0 then lwd := [op(lwd), lwv[lwi]] fi
  od;
  for lwi from 1 to nops(lwd) do
    lwm := 0;
    for lwj from 1 to nops(lwv) do if simplify(lwv[lwj] - lwd[lwi]) = 0 then lwm := lwm + 1 fi od;
    lwK := ker(A - lwd[lwi]*wyrimat(lwn, lwn)); lwb := {};
    for lwj from 1 to nops(lwK) do
      lwf := 0;
      for lwk from 1 to lwn do if lwf = 0 and lwK[lwj][lwk] <> 0 then lwf := lwK[lwj][lwk] fi od;
      # (In a procedure the engine's type(e) names the kind of e.)
      if (type(lwf) = integer or type(lwf) = rational) and lwf < 0 then lwf := -1 else lwf := 1 fi;
      lwb := lwb union {transpose([lwf*lwK[lwj]])}
    od;
    lwr := [op(lwr), [lwd[lwi], lwm, lwb]]
  od;
  op(lwr)
end:
# The QR decomposition: Q and R, their entries simplified.
wyrQRdecomp := proc(A) local lwq; lwq := [qr(A)]; simplify(lwq[1]), simplify(lwq[2]) end:
# The iterates of f (in its one name) from the start value s: s, f(s),
# f(f(s)), ..., n of them after s.
wyriterates := proc(f, s, n) local lwx, lwv, lwr, lwi;
  lwx := op(1, lname(f)); lwv := s; lwr := [s];
  for lwi from 1 to n do lwv := simplify(subs(lwx = lwv, f)); lwr := [op(lwr), lwv] od;
  lwr
end:
# Least squares fits of the data rows of M: the dependent variable y in
# the last column (o = 0) or the first (o = 1), the others x (x1, x2, ...
# for several). wyrlsq fits y to the terms in lwt of the independent
# values; the fitted equation is y = the combination found.
wyrfitcolumns := proc(M, o) local lwn, lwi;
  lwn := coldim(M);
  if o = 1 then [1, [seq(lwi, lwi = 2..lwn)]] else [lwn, [seq(lwi, lwi = 1..lwn - 1)]] fi
end:
wyrfitnames := proc(k) local lwi; if k = 1 then [x] else [seq(expr(cat("x", lwi)), lwi = 1..k)] fi end:
wyrlsq := proc(M, o, lwt) local lwc, lwv, lwA, lwb, lwr, lwi, lwj, lwe;
  lwc := wyrfitcolumns(M, o); lwv := wyrfitnames(nops(lwc[2]));
  lwA := []; lwb := [];
  for lwi from 1 to rowdim(M) do
    lwe := [seq(lwv[lwj] = M[lwi, lwc[2][lwj]], lwj = 1..nops(lwv))];
    lwA := [op(lwA), [seq(subs(lwe, lwt[lwj]), lwj = 1..nops(lwt))]];
    lwb := [op(lwb), [M[lwi, lwc[1]]]]
  od;
  lwr := simplify(inverse(transpose(lwA)*lwA)*transpose(lwA)*lwb);
  # (A statement a = b in a procedure would assign.)
  op([y = expand(add(lwr[lwj][1]*lwt[lwj], lwj = 1..nops(lwt)))])
end:
# 20116: a linear function with a constant term; 20117: without one
# (through the origin); 20125: a polynomial of degree d in one variable;
# 20126: the polynomial through the points.
# (The terms go to wyrlsq as a value of their own: an argument written
# as an expression of locals would be read among wyrlsq's.)
wyrfitlinear := proc(M, c, o) local lwt; lwt := [1, op(wyrfitnames(nops(wyrfitcolumns(M, o)[2])))]; wyrlsq(M, o, lwt) end:
wyrfitorigin := proc(M, c, o) local lwt; lwt := wyrfitnames(nops(wyrfitcolumns(M, o)[2])); wyrlsq(M, o, lwt) end:
wyrfitpoly := proc(M, d, o) local lwi, lwt; lwt := [seq(x^lwi, lwi = 0..d)]; wyrlsq(M, o, lwt) end:
wyrfitinterp := proc(M) local lwi, lwx, lwy;
  lwx := [seq(M[lwi, 1], lwi = 1..rowdim(M))]; lwy := [seq(M[lwi, coldim(M)], lwi = 1..rowdim(M))];
  op([y = expand(lagrange(lwx, lwy, x))])
end:
# The candidates for extrema of f in the variables V under the equations
# C (Lagrange's multipliers, at most four constraints): the points where
# the gradient vanishes, as solve answers them.
wyrextrema := proc(f, C, V) local lwv, lwc, lwm, lwL, lwe, lwi, lwj, lws, lwp, lwr;
  lwv := [op(V)]; lwc := [op(C)];
  if nops(lwc) > 4 then ERROR("extrema: at most four constraints") fi;
  lwm := [lwm1, lwm2, lwm3, lwm4];
  lwL := f; lwe := {}; lwr := {};
  for lwi from 1 to nops(lwc) do
    lwL := lwL - lwm[lwi]*(lhs(lwc[lwi]) - rhs(lwc[lwi]));
    lwe := lwe union {lwc[lwi]}
  od;
  for lwi from 1 to nops(lwv) do lwe := lwe union {diff(lwL, lwv[lwi]) = 0} od;
  lws := solve(lwe, [op(lwv), op(1..nops(lwc), lwm)]);
  # One solution comes as its equations, several as a list of them.
  if nops(lws) > 0 and sommet(lws[1]) = `=` then lws := [lws] fi;
  for lwi from 1 to nops(lws) do
    lwp := {};
    for lwj from 1 to nops(lws[lwi]) do
      if member(lhs(lws[lwi][lwj]), lwv) then lwp := lwp union {lws[lwi][lwj]} fi
    od;
    lwr := lwr union {lwp}
  od;
  lwr
end:
# The expression e rewritten in the terms of kind k: 1 exponentials,
# 2 logarithms, 3 sines, 4 cosines, 5 tangents, 6 sines and cosines,
# 7 trigonometric functions, 8 powers as exponentials, 9 exponentials as
# powers, 10 arcsines, 11 arccosines, 12 arctangents, 13 tangents of half
# angles, 14 trigonometric functions expanded, 15 combined, 16 one
# fraction, 17 partial fractions, 18 expanded.
wyrrewrite := proc(k, e)
  if k = 1 then trig2exp(hyp2exp(e)) elif k = 2 then atrig2ln(e)
  elif k = 3 then trigsin(e) elif k = 4 then trigcos(e) elif k = 5 then trigtan(e)
  elif k = 6 then tan2sincos(e) elif k = 7 then exp2trig(e) elif k = 8 then pow2exp(e)
  elif k = 9 then exp2pow(e) elif k = 10 then acos2asin(atan2asin(e)) elif k = 11 then asin2acos(atan2acos(e))
  elif k = 12 then asin2atan(acos2atan(e)) elif k = 13 then halftan(e) elif k = 14 then texpand(e)
  elif k = 15 then tcollect(e) elif k = 16 then normal(e) elif k = 17 then partfrac(e)
  elif k = 18 then expand(e) else ERROR("rewrite: no such kind") fi
end:
