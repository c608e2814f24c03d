// Coefficients of DOP853, the explicit Runge-Kutta pair of order 8 with
// error estimators of orders 5 and 3 and a continuous extension of order 7
// (Dormand & Prince; Hairer, Norsett & Wanner, Solving Ordinary Differential
// Equations I, 2nd ed., Section II.10, and the coefficients of their code
// DOP853). Stages 1-12 make the step, stage 13 is the derivative at the new
// point (the first stage of the next step), stages 14-16 serve the dense
// output only. Indices below count the stages from 1, as the book does.
#pragma once

namespace secular::dop853 {

inline constexpr double c2 = 0.526001519587677318785587544488e-01;
inline constexpr double c3 = 0.789002279381515978178381316732e-01;
inline constexpr double c4 = 0.118350341907227396726757197510e+00;
inline constexpr double c5 = 0.281649658092772603273242802490e+00;
inline constexpr double c6 = 0.333333333333333333333333333333e+00;
inline constexpr double c7 = 0.25e+00;
inline constexpr double c8 = 0.307692307692307692307692307692e+00;
inline constexpr double c9 = 0.651282051282051282051282051282e+00;
inline constexpr double c10 = 0.6e+00;
inline constexpr double c11 = 0.857142857142857142857142857142e+00;
inline constexpr double c14 = 0.1e+00;
inline constexpr double c15 = 0.2e+00;
inline constexpr double c16 = 0.777777777777777777777777777778e+00;

inline constexpr double b1 = 5.42937341165687622380535766363e-2;
inline constexpr double b6 = 4.45031289275240888144113950566e0;
inline constexpr double b7 = 1.89151789931450038304281599044e0;
inline constexpr double b8 = -5.8012039600105847814672114227e0;
inline constexpr double b9 = 3.1116436695781989440891606237e-1;
inline constexpr double b10 = -1.52160949662516078556178806805e-1;
inline constexpr double b11 = 2.01365400804030348374776537501e-1;
inline constexpr double b12 = 4.47106157277725905176885569043e-2;

// The third-order estimate: the solution weights minus these.
inline constexpr double bhh1 = 0.244094488188976377952755905512e+00;
inline constexpr double bhh2 = 0.733846688281611857341361741547e+00;
inline constexpr double bhh3 = 0.220588235294117647058823529412e-01;

// The fifth-order error estimate.
inline constexpr double er1 = 0.1312004499419488073250102996e-01;
inline constexpr double er6 = -0.1225156446376204440720569753e+01;
inline constexpr double er7 = -0.4957589496572501915214079952e+00;
inline constexpr double er8 = 0.1664377182454986536961530415e+01;
inline constexpr double er9 = -0.3503288487499736816886487290e+00;
inline constexpr double er10 = 0.3341791187130174790297318841e+00;
inline constexpr double er11 = 0.8192320648511571246570742613e-01;
inline constexpr double er12 = -0.2235530786388629525884427845e-01;

inline constexpr double a21 = 5.26001519587677318785587544488e-2;
inline constexpr double a31 = 1.97250569845378994544595329183e-2;
inline constexpr double a32 = 5.91751709536136983633785987549e-2;
inline constexpr double a41 = 2.95875854768068491816892993775e-2;
inline constexpr double a43 = 8.87627564304205475450678981324e-2;
inline constexpr double a51 = 2.41365134159266685502369798665e-1;
inline constexpr double a53 = -8.84549479328286085344864962717e-1;
inline constexpr double a54 = 9.24834003261792003115737966543e-1;
inline constexpr double a61 = 3.7037037037037037037037037037e-2;
inline constexpr double a64 = 1.70828608729473871279604482173e-1;
inline constexpr double a65 = 1.25467687566822425016691814123e-1;
inline constexpr double a71 = 3.7109375e-2;
inline constexpr double a74 = 1.70252211019544039314978060272e-1;
inline constexpr double a75 = 6.02165389804559606850219397283e-2;
inline constexpr double a76 = -1.7578125e-2;
inline constexpr double a81 = 3.70920001185047927108779319836e-2;
inline constexpr double a84 = 1.70383925712239993810214054705e-1;
inline constexpr double a85 = 1.07262030446373284651809199168e-1;
inline constexpr double a86 = -1.53194377486244017527936158236e-2;
inline constexpr double a87 = 8.27378916381402288758473766002e-3;
inline constexpr double a91 = 6.24110958716075717114429577812e-1;
inline constexpr double a94 = -3.36089262944694129406857109825e0;
inline constexpr double a95 = -8.68219346841726006818189891453e-1;
inline constexpr double a96 = 2.75920996994467083049415600797e1;
inline constexpr double a97 = 2.01540675504778934086186788979e1;
inline constexpr double a98 = -4.34898841810699588477366255144e1;
inline constexpr double a101 = 4.77662536438264365890433908527e-1;
inline constexpr double a104 = -2.48811461997166764192642586468e0;
inline constexpr double a105 = -5.90290826836842996371446475743e-1;
inline constexpr double a106 = 2.12300514481811942347288949897e1;
inline constexpr double a107 = 1.52792336328824235832596922938e1;
inline constexpr double a108 = -3.32882109689848629194453265587e1;
inline constexpr double a109 = -2.03312017085086261358222928593e-2;
inline constexpr double a111 = -9.3714243008598732571704021658e-1;
inline constexpr double a114 = 5.18637242884406370830023853209e0;
inline constexpr double a115 = 1.09143734899672957818500254654e0;
inline constexpr double a116 = -8.14978701074692612513997267357e0;
inline constexpr double a117 = -1.85200656599969598641566180701e1;
inline constexpr double a118 = 2.27394870993505042818970056734e1;
inline constexpr double a119 = 2.49360555267965238987089396762e0;
inline constexpr double a1110 = -3.0467644718982195003823669022e0;
inline constexpr double a121 = 2.27331014751653820792359768449e0;
inline constexpr double a124 = -1.05344954667372501984066689879e1;
inline constexpr double a125 = -2.00087205822486249909675718444e0;
inline constexpr double a126 = -1.79589318631187989172765950534e1;
inline constexpr double a127 = 2.79488845294199600508499808837e1;
inline constexpr double a128 = -2.85899827713502369474065508674e0;
inline constexpr double a129 = -8.87285693353062954433549289258e0;
inline constexpr double a1210 = 1.23605671757943030647266201528e1;
inline constexpr double a1211 = 6.43392746015763530355970484046e-1;

inline constexpr double a141 = 5.61675022830479523392909219681e-2;
inline constexpr double a147 = 2.53500210216624811088794765333e-1;
inline constexpr double a148 = -2.46239037470802489917441475441e-1;
inline constexpr double a149 = -1.24191423263816360469010140626e-1;
inline constexpr double a1410 = 1.5329179827876569731206322685e-1;
inline constexpr double a1411 = 8.20105229563468988491666602057e-3;
inline constexpr double a1412 = 7.56789766054569976138603589584e-3;
inline constexpr double a1413 = -8.298e-3;
inline constexpr double a151 = 3.18346481635021405060768473261e-2;
inline constexpr double a156 = 2.83009096723667755288322961402e-2;
inline constexpr double a157 = 5.35419883074385676223797384372e-2;
inline constexpr double a158 = -5.49237485713909884646569340306e-2;
inline constexpr double a1511 = -1.08347328697249322858509316994e-4;
inline constexpr double a1512 = 3.82571090835658412954920192323e-4;
inline constexpr double a1513 = -3.40465008687404560802977114492e-4;
inline constexpr double a1514 = 1.41312443674632500278074618366e-1;
inline constexpr double a161 = -4.28896301583791923408573538692e-1;
inline constexpr double a166 = -4.69762141536116384314449447206e0;
inline constexpr double a167 = 7.68342119606259904184240953878e0;
inline constexpr double a168 = 4.06898981839711007970213554331e0;
inline constexpr double a169 = 3.56727187455281109270669543021e-1;
inline constexpr double a1613 = -1.39902416515901462129418009734e-3;
inline constexpr double a1614 = 2.9475147891527723389556272149e0;
inline constexpr double a1615 = -9.15095847217987001081870187138e0;

// The dense output's rows 4 to 7 over stages 1, 6-16.
inline constexpr double d4[16] = {-0.84289382761090128651353491142e+01,
                                  0,
                                  0,
                                  0,
                                  0,
                                  0.56671495351937776962531783590e+00,
                                  -0.30689499459498916912797304727e+01,
                                  0.23846676565120698287728149680e+01,
                                  0.21170345824450282767155149946e+01,
                                  -0.87139158377797299206789907490e+00,
                                  0.22404374302607882758541771650e+01,
                                  0.63157877876946881815570249290e+00,
                                  -0.88990336451333310820698117400e-01,
                                  0.18148505520854727256656404962e+02,
                                  -0.91946323924783554000451984436e+01,
                                  -0.44360363875948939664310572000e+01};
inline constexpr double d5[16] = {0.10427508642579134603413151009e+02,
                                  0,
                                  0,
                                  0,
                                  0,
                                  0.24228349177525818288430175319e+03,
                                  0.16520045171727028198505394887e+03,
                                  -0.37454675472269020279518312152e+03,
                                  -0.22113666853125306036270938578e+02,
                                  0.77334326684722638389603898808e+01,
                                  -0.30674084731089398182061213626e+02,
                                  -0.93321305264302278729567221706e+01,
                                  0.15697238121770843886131091075e+02,
                                  -0.31139403219565177677282850411e+02,
                                  -0.93529243588444783865713862664e+01,
                                  0.35816841486394083752465898540e+02};
inline constexpr double d6[16] = {0.19985053242002433820987653617e+02,
                                  0,
                                  0,
                                  0,
                                  0,
                                  -0.38703730874935176555105901742e+03,
                                  -0.18917813819516756882830838328e+03,
                                  0.52780815920542364900561016686e+03,
                                  -0.11573902539959630126141871134e+02,
                                  0.68812326946963000169666922661e+01,
                                  -0.10006050966910838403183860980e+01,
                                  0.77771377980534432092869265740e+00,
                                  -0.27782057523535084065932004339e+01,
                                  -0.60196695231264120758267380846e+02,
                                  0.84320405506677161018159903784e+02,
                                  0.11992291136182789328035130030e+02};
inline constexpr double d7[16] = {-0.25693933462703749003312586129e+02,
                                  0,
                                  0,
                                  0,
                                  0,
                                  -0.15418974869023643374053993627e+03,
                                  -0.23152937917604549567536039109e+03,
                                  0.35763911791061412378285349910e+03,
                                  0.93405324183624310003907691704e+02,
                                  -0.37458323136451633156875139351e+02,
                                  0.10409964950896230045147246184e+03,
                                  0.29840293426660503123344363579e+02,
                                  -0.43533456590011143754432175058e+02,
                                  0.96324553959188282948394950600e+02,
                                  -0.39177261675615439165231486172e+02,
                                  -0.14972683625798562581422125276e+03};

}  // namespace secular::dop853
